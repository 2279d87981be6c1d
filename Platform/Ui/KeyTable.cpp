/*
 * Maps a toolkit key symbol to an integer key code through one fixed table built on first use,
 * returning -1 for a symbol it does not list. Keypad and main-block variants of a key share one
 * code, so callers never need to tell them apart.
 */
#include "Platform/Ui/KeyTable.h"

#include <gdk/gdk.h>

#include <unordered_map>

namespace Platform::Ui {

// Looks the symbol up after lowering it; a key that is in neither half of the table, such as
// Shift_L or any modifier, gives -1.
int KeyCodeForSymbol(unsigned keySymbol)
{
    // Built once, on the first call, as a function-local static. Several symbols share a code:
    // BackSpace, Delete and KP_Delete all give 266, Help and Insert both give 114. The map
    // therefore cannot be read backwards to recover the key.
    static const std::unordered_map<unsigned, int> table = {
        // The framework's own codes.
        {GDK_KEY_Home, 256}, {GDK_KEY_KP_Home, 256}, {GDK_KEY_Up, 257}, {GDK_KEY_KP_Up, 257},
        {GDK_KEY_Down, 258}, {GDK_KEY_KP_Down, 258}, {GDK_KEY_Left, 259}, {GDK_KEY_KP_Left, 259},
        {GDK_KEY_Right, 260}, {GDK_KEY_KP_Right, 260}, {GDK_KEY_Page_Up, 261}, {GDK_KEY_KP_Page_Up, 261},
        {GDK_KEY_Page_Down, 262}, {GDK_KEY_KP_Page_Down, 262}, {GDK_KEY_End, 263}, {GDK_KEY_KP_End, 263},
        {GDK_KEY_Return, 264}, {GDK_KEY_KP_Enter, 264}, {GDK_KEY_ISO_Enter, 264}, {GDK_KEY_Escape, 265},
        {GDK_KEY_BackSpace, 266}, {GDK_KEY_Delete, 266}, {GDK_KEY_KP_Delete, 266},
        {GDK_KEY_KP_Add, 267}, {GDK_KEY_KP_Subtract, 268}, {GDK_KEY_KP_Multiply, 269},
        {GDK_KEY_KP_Divide, 270}, {GDK_KEY_space, 271}, {GDK_KEY_KP_Space, 271},
        // The positions of the original keyboard.
        {GDK_KEY_a, 0}, {GDK_KEY_s, 1}, {GDK_KEY_d, 2}, {GDK_KEY_f, 3}, {GDK_KEY_h, 4}, {GDK_KEY_g, 5},
        {GDK_KEY_z, 6}, {GDK_KEY_x, 7}, {GDK_KEY_c, 8}, {GDK_KEY_v, 9}, {GDK_KEY_b, 11}, {GDK_KEY_q, 12},
        {GDK_KEY_w, 13}, {GDK_KEY_e, 14}, {GDK_KEY_r, 15}, {GDK_KEY_y, 16}, {GDK_KEY_t, 17},
        {GDK_KEY_1, 18}, {GDK_KEY_2, 19}, {GDK_KEY_3, 20}, {GDK_KEY_4, 21}, {GDK_KEY_6, 22},
        {GDK_KEY_5, 23}, {GDK_KEY_equal, 24}, {GDK_KEY_9, 25}, {GDK_KEY_7, 26}, {GDK_KEY_minus, 27},
        {GDK_KEY_8, 28}, {GDK_KEY_0, 29}, {GDK_KEY_bracketright, 30}, {GDK_KEY_o, 31}, {GDK_KEY_u, 32},
        {GDK_KEY_bracketleft, 33}, {GDK_KEY_i, 34}, {GDK_KEY_p, 35}, {GDK_KEY_l, 37}, {GDK_KEY_j, 38},
        {GDK_KEY_apostrophe, 39}, {GDK_KEY_k, 40}, {GDK_KEY_semicolon, 41}, {GDK_KEY_backslash, 42},
        {GDK_KEY_comma, 43}, {GDK_KEY_slash, 44}, {GDK_KEY_n, 45}, {GDK_KEY_m, 46}, {GDK_KEY_period, 47},
        {GDK_KEY_Tab, 48}, {GDK_KEY_ISO_Left_Tab, 48}, {GDK_KEY_grave, 50},
        {GDK_KEY_KP_Decimal, 65}, {GDK_KEY_KP_Separator, 65}, {GDK_KEY_Clear, 71}, {GDK_KEY_KP_Equal, 81},
        {GDK_KEY_KP_0, 82}, {GDK_KEY_KP_Insert, 82}, {GDK_KEY_KP_1, 83}, {GDK_KEY_KP_2, 84},
        {GDK_KEY_KP_3, 85}, {GDK_KEY_KP_4, 86}, {GDK_KEY_KP_5, 87}, {GDK_KEY_KP_Begin, 87},
        {GDK_KEY_KP_6, 88}, {GDK_KEY_KP_7, 89}, {GDK_KEY_KP_8, 91}, {GDK_KEY_KP_9, 92},
        {GDK_KEY_F1, 122}, {GDK_KEY_F2, 120}, {GDK_KEY_F3, 99}, {GDK_KEY_F4, 118}, {GDK_KEY_F5, 96},
        {GDK_KEY_F6, 97}, {GDK_KEY_F7, 98}, {GDK_KEY_F8, 100}, {GDK_KEY_F9, 101}, {GDK_KEY_F10, 109},
        {GDK_KEY_F11, 103}, {GDK_KEY_F12, 111}, {GDK_KEY_Help, 114}, {GDK_KEY_Insert, 114},
    };
    // Letters count by their key, whatever Shift or Caps Lock made of them.
    const auto found = table.find(gdk_keyval_to_lower(keySymbol));
    // Worked example: Shift+A arrives as GDK_KEY_A, is lowered to GDK_KEY_a and gives 0. F1 has no
    // lower case, so it is looked up as it is and gives 122.
    return found != table.end() ? found->second : -1;
}

}  // namespace Platform::Ui
