#pragma once
// The busy cursor over every window of the program. Starting twice does not nest: one Stop
// takes it away. Neither ever throws.

class UAnimateCursor {
public:
    static void Start(short = 0, bool = false, short = 0, short = 0) noexcept;
    static void Stop() noexcept;
    static bool IsShown() { return sShown; }

private:
    static bool sShown;
};
