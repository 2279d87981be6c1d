#pragma once

#include "Library/ML/Com/Message.h"

#include <cstddef>
#include <vector>

namespace GT { class ITextOut; }

namespace ML {

// A system-exclusive message held whole, from F0 to F7. It is always well framed:
// at least three bytes, F0 first, F7 last, every byte between them below 0x80. Any
// change that would break that is refused and leaves the message as it was.
class CLongMessage : public CMessage {
public:
	CLongMessage();
	virtual ~CLongMessage() = default;
	CLongMessage(const CLongMessage&) = default;
	CLongMessage& operator=(const CLongMessage&) = default;

	// F0 00 F7.
	virtual void Initialize();
	// F0, the current manufacturer id, data, F7.
	virtual bool SetData(const std::vector<unsigned char>& data);
	// The bytes from the device id up to, not including, F7.
	virtual std::vector<unsigned char> GetData() const;
	virtual std::size_t GetDataSize() const;
	virtual bool SetDeviceId(unsigned char id);
	// 0 when the message is too short to carry one.
	virtual unsigned char GetDeviceId() const;
	virtual bool Set(const std::vector<unsigned char>& bytes);
	virtual const std::vector<unsigned char>& Get() const;
	virtual void Dump(GT::ITextOut& out) const;

	unsigned char GetVenderId() const;
	bool SetVenderId(unsigned char id);
	unsigned char GetSubId1() const;
	bool SetSubId1(unsigned char id);
	unsigned char GetSubId2() const;
	bool SetSubId2(unsigned char id);

	bool operator==(const CLongMessage& other) const { return mMessage == other.mMessage; }

protected:
	static bool IsFramed(const std::vector<unsigned char>& bytes);
	// The byte at index, when it lies inside the framing; 0 otherwise.
	unsigned char GetInnerByte(std::size_t index) const;
	// Replaces an inner byte that already exists; refuses a byte of 0x80 or above.
	bool SetInnerByte(std::size_t index, unsigned char value);

	std::vector<unsigned char> mMessage;
};

} // namespace ML
