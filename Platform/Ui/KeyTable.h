#pragma once
// The one table of keys: toolkit key symbols to the codes the framework compares. The keys it
// names (arrows, Home, End, page keys, Return and keypad Enter, Escape, both deletes, the
// keypad's + - * / and the space bar) get 256 to 271; every other key gets the code of its
// position on the original keyboard (N is 45), which the edit views compare; -1 for a key
// that has neither.

namespace Platform::Ui {

int KeyCodeForSymbol(unsigned keySymbol);

// Codes the host itself compares.
constexpr int kKeyReturn = 264;
constexpr int kKeyEscape = 265;

}  // namespace Platform::Ui
