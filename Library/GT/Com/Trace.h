#pragma once
// Diagnostic trace calls. They take printf-style arguments and write nothing:
// the program keeps no log and prints nothing to the console.

template<class... Args>
inline void TRACE(Args&&...) {}

template<class... Args>
inline void MONOUT(Args&&...) {}
