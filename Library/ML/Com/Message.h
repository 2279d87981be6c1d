#pragma once

namespace ML {

// Common root of the MIDI message value types; it carries nothing and lets a
// caller hold "a message" without knowing its form.
class CMessage {
};

} // namespace ML
