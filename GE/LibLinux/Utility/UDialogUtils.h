#pragma once
// One standard alert with an icon kind and a button set, and whether such an alert is open.

#include <string>

class UDialogUtils {
public:
    enum EAlertIcon { AlertIconNote = 0, AlertIconCaution = 1, AlertIconStop = 2 };
    // First the default button, then the cancel-position button, then the other.
    enum EAlertBtn { AlertBtnOk = 0, AlertBtnOkCancel = 1, AlertBtnYesCancelNo = 2, AlertBtnYesNo = 3 };

    // The text is in the system's encoding (Shift_JIS), at most 255 bytes of it are shown.
    // The button hit: 1 the default, 2 the cancel position (also Escape and a window close),
    // 3 the other; 2 when no alert can be shown.
    static short Alert(const std::string& text, EAlertIcon icon, EAlertBtn buttons);
    // The same with the text of item `index` of the program's string list `stringListId`
    // (the resources' Strings.txt); an item the list lacks gives an empty message.
    static short Alert(short stringListId, short index, EAlertIcon icon, EAlertBtn buttons);
    // The same with a text in UTF-8, shown whole: for a text that carries a file's path, which
    // may be longer than 255 bytes or hold characters the system's encoding lacks.
    static short AlertUtf8(const std::string& text, EAlertIcon icon, EAlertBtn buttons);
    static bool IsAlertOpened() { return sIsAlertOpened; }

private:
    static bool sIsAlertOpened;
};
