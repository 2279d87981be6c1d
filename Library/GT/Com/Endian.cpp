/*
 * Defines the platform-order constant and the 80-bit extended stream read and write, which pass
 * through a 10-byte buffer converted by the IEEE-extended helpers.
 */
#include "Library/GT/Com/Endian.h"

namespace GT {

constinit const CEndianed CEndianness::sPlatformEndian(CEndianness::sPlatform);

void CEndianedStreamUtilities::Write(std::ostream& os, const long double& value) const {
    char bytes[10];
    ConvertToIeeeExtended(value, bytes);
    os.write(bytes, sizeof bytes);
}

void CEndianedStreamUtilities::Read(std::istream& is, long double& value) const {
    char bytes[10];
    is.read(bytes, sizeof bytes);
    if (!is.fail()) {
        value = ConvertFromIeeeExtended(bytes);
    }
}

} // namespace GT
