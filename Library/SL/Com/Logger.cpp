/*
 * Turns stream output into calls on a printer. A string buffer collects text and hands it over
 * when the stream is flushed or the buffer is destroyed. A process-wide stack of loggers makes the
 * top one the current stream. Instance pushes a logger over a null printer when the stack is
 * empty, so it always returns a stream.
 */
#include "Library/SL/Com/Logger.h"

namespace SL {

CGeneralStringBuffer::CGeneralStringBuffer(IPrinter& printer) : std::stringbuf(std::ios_base::out), mPrinter(printer) {}

CGeneralStringBuffer::~CGeneralStringBuffer()
{
    Print();
}

void CGeneralStringBuffer::Print()
{
    // With nothing pending the printer is not called. The text is copied out and the buffer
    // emptied before printing, so the next write starts at the front.
    if (pptr() != pbase()) {
        const std::string text(pbase(), pptr());
        str(std::string());
        mPrinter.Print(text);
    }
}

CGeneralStringBuffer::int_type CGeneralStringBuffer::overflow(int_type c)
{
    return std::stringbuf::overflow(c);
}

int CGeneralStringBuffer::sync()
{
    Print();
    return 0;
}

CLogger::CLogger(std::shared_ptr<CGeneralStringBuffer::IPrinter> printer)
    : std::ostream(nullptr), mPrinter(std::move(printer)), mBuffer(std::make_shared<CGeneralStringBuffer>(*mPrinter))
{
    rdbuf(mBuffer.get());
}

CLogger::~CLogger()
{
    // The buffer delivers what is still pending before the printer goes.
    rdbuf(nullptr);
    mBuffer.reset();
    mPrinter.reset();
}

std::stack<std::shared_ptr<CLogger>>& CLogger::Loggers()
{
    static std::stack<std::shared_ptr<CLogger>> sLoggers;
    return sLoggers;
}

std::ostream& CLogger::Instance()
{
    if (Loggers().empty()) {
        Push(std::make_shared<CNullPrinter>());
    }
    return *Loggers().top();
}

void CLogger::Push(std::shared_ptr<CGeneralStringBuffer::IPrinter> printer)
{
    Loggers().push(std::make_shared<CLogger>(std::move(printer)));
}

void CLogger::Pop()
{
    // Popping an empty stack does nothing.
    if (!Loggers().empty()) {
        Loggers().pop();
    }
}

void CLogger::Clear()
{
    while (!Loggers().empty()) {
        Loggers().pop();
    }
}

} // namespace SL
