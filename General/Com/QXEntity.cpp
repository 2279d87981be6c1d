/*
 * Converts entity numbers, tempos and steps between the values stored in entities and the text the
 * user interface shows and reads. Numbers and steps are stored 0-based and shown 1-based.
 */
#include "General/Com/QXEntity.h"

#include "General/Com/String.h"
#include "Library/GT/Com/FormatString.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

std::string Format(const char* format, long value)
{
    return GT::FormatString(format, value);
}

} // namespace

std::string AQXEntity::ToNumberString(unsigned char group, unsigned short number)
{
    // Stored number 4 in group 0 gives "P005"; number 11 in group 1 gives "S012".
    return Format(group == 0 ? "P%03ld" : "S%03ld", static_cast<long>(number) + 1);
}

bool AQXEntity::ParseNumber(const std::string& text, unsigned char& group, unsigned short& number,
                            long defaultGroup)
{
    if (text.empty()) {
        return false;
    }
    unsigned char parsedGroup = 0;
    std::size_t digits = 0;
    const char first = text[0];
    if (first == 'P' || first == 'p') {
        parsedGroup = 0;
        digits = 1;
    } else if (first == 'S' || first == 's') {
        parsedGroup = 1;
        digits = 1;
    } else if (first >= '0' && first <= '9') {
        // With no letter, the low byte of defaultGroup becomes the group.
        parsedGroup = static_cast<unsigned char>(defaultGroup & 0xFF);
        digits = 0;
    } else {
        return false;
    }
    long value = U::ToLong(text.c_str() + digits);
    if (value < 0) {
        return false;
    }
    // Zero is taken as the first entity and over-large values as the last. For example, "S0" gives
    // number 0, "P500" is clamped to 327 and gives 326, and "S12" gives group 1, number 11.
    if (value == 0) {
        value = 1;
    }
    // Any group other than 0 is limited to 100, including a non-zero default group.
    const long limit = parsedGroup == 0 ? 327 : 100;
    if (value > limit) {
        value = limit;
    }
    group = parsedGroup;
    number = static_cast<unsigned short>(value - 1);
    return true;
}

bool AQXEntity::ParseTempo(const std::string& text, unsigned short& tempo)
{
    const double value = GT::ToDouble(text);
    // Zero and NaN are refused; every other value is accepted and clamped.
    if (value == 0.0 || std::isnan(value)) {
        return false;
    }
    const double scaled = value * 10.0;
    // "120" becomes 1200, "12" becomes 120 and is raised to 250, "300" becomes 3000 and is cut to
    // 2500, and "120.55" truncates to 1205. Negative values are also raised to 250.
    if (scaled < 250.0) {
        tempo = 250;
    } else if (scaled > 2500.0) {
        tempo = 2500;
    } else {
        tempo = static_cast<unsigned short>(scaled);
    }
    return true;
}

std::string AQXEntity::ToTempoString(unsigned short tempo)
{
    // A tempo of 0 shows as empty; 1200 shows as "120.0".
    if (tempo == 0) {
        return std::string();
    }
    return GT::FormatString("%3.1f", tempo / 10.0);
}

std::string AQXEntity::ToStepString(long step)
{
    // A negative step shows as empty; step 0 shows as "1".
    if (step < 0) {
        return std::string();
    }
    return Format("%ld", step + 1);
}
