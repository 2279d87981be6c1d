#pragma once
// A standard modal alert: a message, an icon kind and up to three buttons, run in a nested
// loop. Texts are UTF-8 and shown as plain text.

#include <functional>
#include <string>
#include <vector>

namespace Platform::Ui {

enum class EAlertKind { Note, Caution, Stop, Plain };

struct SAlertButton {
    std::string text;
    // The toolkit's own texts carry a mnemonic; the program's texts are shown as they stand.
    bool mnemonic = false;
};

struct SAlert {
    EAlertKind kind = EAlertKind::Plain;
    std::string message;
    // First the default button, then the cancel-position button, then the other.
    std::vector<SAlertButton> buttons;
};

// The position of the button hit (1, 2 or 3). Escape and a window-manager close answer the
// cancel position, 2. -1 when no alert could be shown (no display).
int RunAlert(const SAlert& alert);

// The toolkit's own OK and Cancel buttons, in the user's language.
SAlertButton OkButton();
SAlertButton CancelButton();

// The alert while it runs, for whoever answers it without a user (the tests).
class IAlertDriver {
public:
    virtual ~IAlertDriver() = default;
    virtual std::string Message() const = 0;
    virtual std::vector<std::string> ButtonTexts() const = 0;
    virtual void Press(int position) = 0;
    // What the Escape key does.
    virtual void Escape() = 0;
    // What the window manager's close does.
    virtual void Close() = 0;
};
// Called once each alert is up; null for none.
void SetAlertHook(std::function<void(IAlertDriver&)> hook);

}  // namespace Platform::Ui
