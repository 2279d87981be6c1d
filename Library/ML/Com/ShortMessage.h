#pragma once

#include "Library/ML/Com/Message.h"

#include <vector>

namespace GT { class ITextOut; }

namespace ML {

// A channel or system-common MIDI message: a status byte and up to two data bytes.
// The bytes often come from outside (an imported file), so a byte that breaks the
// MIDI rules (a status without bit 7, a data byte with bit 7) is refused: the setter
// answers false and the message keeps what it held.
class CShortMessage : public CMessage {
public:
	CShortMessage();
	// An argument that would break the rules leaves the message empty (status 0).
	explicit CShortMessage(const std::vector<unsigned char>& bytes);
	CShortMessage(unsigned char status, unsigned char first, unsigned char second);
	CShortMessage(unsigned char status, unsigned char channel, unsigned char first, unsigned char second);
	virtual ~CShortMessage() = default;
	CShortMessage(const CShortMessage&) = default;
	CShortMessage& operator=(const CShortMessage&) = default;

	void Initialize();

	// bytes[0] status, bytes[1] first, bytes[2] second as far as present; the rest ignored.
	bool Set(const std::vector<unsigned char>& bytes);
	bool Set(unsigned char status, unsigned char first, unsigned char second);
	bool Set(unsigned char status, unsigned char channel, unsigned char first, unsigned char second);

	bool SetStatus(unsigned char status);
	// status needs a zero low nibble and channel a zero high nibble.
	bool SetStatus(unsigned char status, unsigned char channel);
	bool Set1st(unsigned char data);
	bool Set2nd(unsigned char data);

	// Below 0xF0: status = high nibble, channel = low nibble. From 0xF0 on the status
	// is the whole byte and the channel is left as it was.
	void GetStatus(unsigned char& status, unsigned char& channel) const;
	void Get(unsigned char& status, unsigned char& first, unsigned char& second) const;
	void Get(unsigned char& status, unsigned char& channel, unsigned char& first, unsigned char& second) const;
	// The message as sent on the wire: the status and as many data bytes as its kind
	// takes. An empty message has no wire form and gives no bytes.
	std::vector<unsigned char> Get() const;

	virtual void Dump(GT::ITextOut& out) const;

	bool operator==(const CShortMessage& other) const
	{
		return mStatus == other.mStatus && m1st == other.m1st && m2nd == other.m2nd;
	}

	unsigned char mStatus = 0;
	unsigned char m1st = 0;
	unsigned char m2nd = 0;

private:
	static bool IsStatusByte(unsigned char status) { return (status & 0x80) != 0 || status == 0; }
	static bool IsDataByte(unsigned char data) { return (data & 0x80) == 0; }
};

} // namespace ML
