#pragma once
// A dialog window laid out in a GtkBuilder file of the program's resources: its items are
// found by their ids, its buttons send the response numbers the file gives them as messages,
// and a close request (Escape, the window manager) sends the close message or is refused.
// The window is never destroyed under whoever runs it: only its owner's destructor does.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Platform::Ui {

class CDialogWindow {
public:
    // The top-level object named "dialog" of the file; null when the file or object is missing
    // or there is no display.
    static std::unique_ptr<CDialogWindow> Load(const std::string& uiFile);
    ~CDialogWindow();
    CDialogWindow(const CDialogWindow&) = delete;
    CDialogWindow& operator=(const CDialogWindow&) = delete;

    bool HasItem(const std::string& id) const;
    // A label's plain text (UTF-8); false when the id names no label.
    bool SetText(const std::string& id, const std::string& text);
    bool GetText(const std::string& id, std::string& text) const;
    // An image item shows the picture file; false when the id names no image or the file
    // cannot be read (the item is then emptied).
    bool SetImageFile(const std::string& id, const std::string& path);
    // The same scaled to the item's requested size (its natural size where it requests none);
    // `width` and `height` get the picture's own size, 0 when nothing is shown.
    bool SetImageFileScaled(const std::string& id, const std::string& path, int& width, int& height);

    // A pop-up item's entries (UTF-8), its chosen entry counted from 1 (0 none).
    bool SetPopupItems(const std::string& id, const std::vector<std::string>& items);
    int CountPopupItems(const std::string& id) const;
    bool SetPopupValue(const std::string& id, int item);
    int GetPopupValue(const std::string& id) const;
    bool SetPopupItemText(const std::string& id, int item, const std::string& text);
    std::string GetPopupItemText(const std::string& id, int item) const;

    // A check item's state (0 or 1) and a call after each change, by a click or not.
    bool SetCheckValue(const std::string& id, int value);
    int GetCheckValue(const std::string& id) const;
    // The watch's number, 0 when the id names no check item; unwatch before `changed` goes.
    unsigned long WatchCheck(const std::string& id, std::function<void()> changed);
    void UnwatchCheck(unsigned long watch);

    // A grow box: an event-box item that shows the picture in a 16 x 16 square at its top
    // left only while the window is active and the item enabled, and whose press lets the
    // user resize the window from its bottom-right corner.
    bool MakeGrowBox(const std::string& id, const std::string& iconPath);
    // Whether the grow box showed its picture when it was last drawn.
    bool GrowBoxShown(const std::string& id) const;
    void SetItemEnabled(const std::string& id, bool enabled);
    // Where an item is on the screen (for whoever drives the dialog without a user); false
    // before it is shown.
    bool GetItemScreenFrame(const std::string& id, int& x, int& y, int& width, int& height) const;
    // The window's content size.
    void GetSize(int& width, int& height) const;

    // A progress item's fill, 0 to 1.
    bool SetFraction(const std::string& id, double fraction);
    void SetTitle(const std::string& title);
    void Show();
    // Draws what is pending now and sends it to the display.
    void Redraw();
    void SetModal(bool modal);

    // Button responses and close requests arrive here as messages.
    void SetMessageListener(std::function<void(long message)> listener) { mListener = std::move(listener); }
    // 0 refuses a close request.
    void SetCloseMessage(long message) { mCloseMessage = message; }

    // What the window manager's close does (for whoever drives the dialog without a user).
    void RequestClose();

    // For the callbacks.
    void Post(long message);
    long CloseMessage() const { return mCloseMessage; }

private:
    CDialogWindow() = default;
    struct SImpl;
    std::unique_ptr<SImpl> mImpl;
    std::function<void(long)> mListener;
    long mCloseMessage = 0;
};

// Dispatches events for about `milliseconds`, then returns: one pass of a modal dialog.
void RunEventsFor(unsigned milliseconds);

}  // namespace Platform::Ui
