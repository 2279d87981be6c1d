#pragma once

#include "Library/ML/Com/LongMessage.h"

#include <array>
#include <cstdint>

namespace ML {

// The maker's parameter-transfer system-exclusive message:
// F0, manufacturer id, device id, model id, command, address, data, checksum, F7.
// A part table records where each part lies inside the message bytes.
class CCorvanMessage : public CLongMessage {
public:
	enum ETarget {
		TargetDeviceId = 0,
		TargetModelId,
		TargetCommand,
		TargetAddress,
		TargetData,
		TargetCheckSum,
		TargetCount
	};

	static constexpr unsigned char kVenderId = 0x7D;
	static constexpr unsigned char kModelId = 0x10;

	CCorvanMessage();

	void Initialize() override;

	// The bytes of one part; empty for an index outside the table.
	std::vector<unsigned char> GetTarget(std::int32_t index) const;
	// Refuses an index outside the table, a byte of 0x80 or above, and a part table
	// that no longer fits the message (after a plain Set of other bytes).
	bool SetTarget(std::int32_t index, const std::vector<unsigned char>& targetBuf);

	unsigned char GetDeviceId() const override;
	bool SetDeviceId(unsigned char id) override;
	std::vector<unsigned char> GetModelId() const { return GetTarget(TargetModelId); }
	std::vector<unsigned char> GetCommand() const { return GetTarget(TargetCommand); }
	std::vector<unsigned char> GetAddress() const { return GetTarget(TargetAddress); }
	std::vector<unsigned char> GetData() const override { return GetTarget(TargetData); }
	std::int32_t GetModelIdSize() const { return mTargets[TargetModelId].mLength; }
	std::int32_t GetCommandSize() const { return mTargets[TargetCommand].mLength; }
	std::int32_t GetAddressSize() const { return mTargets[TargetAddress].mLength; }
	std::size_t GetDataSize() const override { return static_cast<std::size_t>(mTargets[TargetData].mLength); }

	// An empty model id or command is ignored (answers false).
	bool SetModelId(const std::vector<unsigned char>& bytes);
	bool SetCommand(const std::vector<unsigned char>& bytes);
	// Neither updates the checksum; call SetCheckSum afterwards.
	bool SetAddress(const std::vector<unsigned char>& bytes) { return SetTarget(TargetAddress, bytes); }
	bool SetData(const std::vector<unsigned char>& bytes) override { return SetTarget(TargetData, bytes); }

	// 0xFF when the message carries no checksum byte.
	unsigned char GetCheckSum() const;
	// (0 - sum of address and data bytes) & 0x7F; 0xFF when both are empty.
	unsigned char CheckSum() const;
	void SetCheckSum();

	// Splits a received message into its parts. On failure the message and its part
	// table are left as they were.
	bool Parse(const std::vector<unsigned char>& bytes, std::int32_t addressSize);

	static const std::vector<unsigned char>& CommandDt1();
	static const std::vector<unsigned char>& CommandRq1();

	void Dump(GT::ITextOut& out) const override;

private:
	struct STarget {
		std::int32_t mOffset;
		std::int32_t mLength;
	};
	using CTargets = std::array<STarget, TargetCount>;

	bool IsTargetInside(std::int32_t index) const;

	CTargets mTargets{};
};

} // namespace ML
