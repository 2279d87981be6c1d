/*
 * Holds a channel or system-common message as three stored bytes and converts between those fields
 * and the wire form. Every setter validates before storing, so a refused call leaves the bytes as
 * they were. The vector and channel forms of Set reduce to the three-byte Set. Get() uses the kind
 * of the status to decide how many of the stored data bytes go on the wire, and Dump prints that
 * form.
 */
#include "Library/ML/Com/ShortMessage.h"

#include "Library/GT/Com/FormatString.h"
#include "Library/GT/Com/TextOut.h"

namespace ML {

namespace {

// Data bytes a message of this status carries on the wire; -1 for the empty status.
int DataByteCount(unsigned char status)
{
	if (status == 0) {
		return -1;
	}
	// Below 0xF0 the low nibble is the channel and is masked off; system statuses keep the whole
	// byte. Example: 0x93 becomes 0x90 and takes two data bytes, and 0xC5 becomes 0xC0 and takes
	// one.
	const unsigned char kind = status < 0xF0 ? (status & 0xF0) : status;
	switch (kind) {
	case 0x80:
	case 0x90:
	case 0xA0:
	case 0xB0:
	case 0xE0:
	case 0xF2:
		return 2;
	case 0xC0:
	case 0xD0:
	case 0xF1:
	case 0xF3:
		return 1;
	// Every other status, 0xF0 and 0xF4 to 0xFF among them, is sent with no data bytes.
	default:
		return 0;
	}
}

} // namespace

CShortMessage::CShortMessage() = default;

CShortMessage::CShortMessage(const std::vector<unsigned char>& bytes)
{
	Set(bytes);
}

CShortMessage::CShortMessage(unsigned char status, unsigned char first, unsigned char second)
{
	Set(status, first, second);
}

CShortMessage::CShortMessage(unsigned char status, unsigned char channel, unsigned char first, unsigned char second)
{
	Set(status, channel, first, second);
}

void CShortMessage::Initialize()
{
	mStatus = 0;
	m1st = 0;
	m2nd = 0;
}

bool CShortMessage::Set(const std::vector<unsigned char>& bytes)
{
	// A missing byte counts as 0, which is a valid data byte, so an empty vector sets the empty
	// status 0 and succeeds.
	const unsigned char status = bytes.size() > 0 ? bytes[0] : 0;
	const unsigned char first = bytes.size() > 1 ? bytes[1] : 0;
	const unsigned char second = bytes.size() > 2 ? bytes[2] : 0;
	return Set(status, first, second);
}

bool CShortMessage::Set(unsigned char status, unsigned char first, unsigned char second)
{
	// All three bytes are checked before any is stored, so the message changes whole or not at
	// all.
	if (!IsStatusByte(status) || !IsDataByte(first) || !IsDataByte(second)) {
		return false;
	}
	mStatus = status;
	m1st = first;
	m2nd = second;
	return true;
}

bool CShortMessage::Set(unsigned char status, unsigned char channel, unsigned char first, unsigned char second)
{
	// Example: (0x90, 3) gives 0x93. (0x93, 3) is refused rather than merged, and so is a channel
	// of 16.
	if ((status & 0x0F) != 0 || (channel & 0xF0) != 0) {
		return false;
	}
	return Set(static_cast<unsigned char>(status | channel), first, second);
}

bool CShortMessage::SetStatus(unsigned char status)
{
	if (!IsStatusByte(status)) {
		return false;
	}
	mStatus = status;
	return true;
}

bool CShortMessage::SetStatus(unsigned char status, unsigned char channel)
{
	if ((status & 0x0F) != 0 || (channel & 0xF0) != 0) {
		return false;
	}
	return SetStatus(static_cast<unsigned char>(status | channel));
}

bool CShortMessage::Set1st(unsigned char data)
{
	if (!IsDataByte(data)) {
		return false;
	}
	m1st = data;
	return true;
}

bool CShortMessage::Set2nd(unsigned char data)
{
	if (!IsDataByte(data)) {
		return false;
	}
	m2nd = data;
	return true;
}

void CShortMessage::GetStatus(unsigned char& status, unsigned char& channel) const
{
	// The empty status 0 also takes this branch and answers status 0, channel 0.
	if (mStatus < 0xF0) {
		status = mStatus & 0xF0;
		channel = mStatus & 0x0F;
	} else {
		status = mStatus;
	}
}

void CShortMessage::Get(unsigned char& status, unsigned char& first, unsigned char& second) const
{
	status = mStatus;
	first = m1st;
	second = m2nd;
}

void CShortMessage::Get(unsigned char& status, unsigned char& channel, unsigned char& first, unsigned char& second) const
{
	GetStatus(status, channel);
	first = m1st;
	second = m2nd;
}

std::vector<unsigned char> CShortMessage::Get() const
{
	const int count = DataByteCount(mStatus);
	std::vector<unsigned char> bytes;
	// The empty status has no wire form.
	if (count < 0) {
		return bytes;
	}
	// Data bytes the kind does not take stay stored but are left off: 0xC5 with first 10 and
	// second 20 gives C5 0A.
	bytes.push_back(mStatus);
	if (count >= 1) {
		bytes.push_back(m1st);
	}
	if (count >= 2) {
		bytes.push_back(m2nd);
	}
	return bytes;
}

void CShortMessage::Dump(GT::ITextOut& out) const
{
	std::string text;
	// An empty message prints only the line break.
	for (unsigned char byte : Get()) {
		text += GT::FormatString("%02X ", byte);
	}
	text += '\n';
	out.Write(text);
}

} // namespace ML
