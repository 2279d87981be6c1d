/*
 * Holds the framework's text outputs and progress bar, and turns message codes into texts for
 * error reporting. Text outputs are owned by their slots, and one output may fill several slots.
 * Message text comes from the text code table first, with built-in English and Japanese texts for
 * a few codes as fallback. Errors can be written at once to a dialog, or buffered and later
 * flushed to the error output.
 */
#include "GE/Zul/FrameWork/ZulX.h"

#include "Library/GT/Com/FileSystemAbstract.h"
#include "Library/GT/Com/TextCodeTable.h"

namespace {

struct SOwnMessage {
    int mCode;
    const char* mEnglish;
    const char* mJapanese; // Shift_JIS bytes, like every text the program shows
};

const SOwnMessage kOwnMessages[] = {
    {1, "Reading data... (%d/%d)",
     "\203f\201[\203^\202\360\223\307\202\335\215\236\202\361\202\305\202\242\202\334\202\267... (%d/%d)"},
    {2, "No answer came from the device.",
     "\213@\212\355\202\251\202\347\211\236\223\232\202\252\202\240\202\350\202\334\202\271\202\361\201B"},
    {4, "Unable to read the file.",
     "\203t\203@\203C\203\213\202\360\223\307\202\335\215\236\202\337\202\334\202\271\202\361\201B"},
    {5, "Unable to write the file.",
     "\203t\203@\203C\203\213\202\311\217\221\202\253\215\236\202\337\202\334\202\271\202\361\201B"},
    {6, "Updating the display... (%d/%d)",
     "\225\134\216\246\202\360\215X\220V\202\265\202\304\202\242\202\334\202\267... (%d/%d)"},
};

} // namespace

CZulX::~CZulX()
{
    ReleaseTextOuts();
    ReleaseProgressBar();
}

void CZulX::SetTextOut(ETextOutId id, CZulTextOut* out)
{
    if (id < 0 || id >= TextOutCount) {
        return;
    }
    CZulTextOut* old = mTextOuts[id];
    // Installing what the slot already holds changes nothing (destroying it first would leave
    // the slot pointing at a destroyed output).
    if (old == out) {
        return;
    }
    // Ownership passes to the slot. The old output is deleted only when no other slot still refers
    // to it.
    bool shared = false;
    for (int i = 0; i < TextOutCount; ++i) {
        if (i != id && mTextOuts[i] == old) {
            shared = true;
        }
    }
    mTextOuts[id] = out;
    if (!shared) {
        delete old;
    }
}

void CZulX::ReleaseTextOuts()
{
    for (int i = 0; i < TextOutCount; ++i) {
        CZulTextOut* out = mTextOuts[i];
        mTextOuts[i] = nullptr;
        bool later = false;
        // Each output is deleted once, at the last slot holding it. If slots 0 and 2 share one,
        // slot 0 skips it and slot 2 deletes it.
        for (int j = i + 1; j < TextOutCount; ++j) {
            if (mTextOuts[j] == out) {
                later = true;
            }
        }
        if (!later) {
            delete out;
        }
    }
}

void CZulX::ShowManual(int code) const
{
    // Without a text the path would name the program's folder itself.
    const std::string relative = ZulMessageText(code);
    if (relative.empty())
        return;
    GT::OpenByShell(GT::GetModuleDirectoryNameX() + "/" + relative);
}

std::string ZulMessageText(int code)
{
    const GT::CTextCodeTable* table = TextCodeTable();
    // Table text wins over the built-in messages; an unknown code yields an empty string.
    std::string text = table->ToText(code);
    if (!text.empty()) {
        return text;
    }
    for (const SOwnMessage& m : kOwnMessages) {
        if (m.mCode == code) {
            // The Japanese column is chosen only for the Japanese page; every other page gets
            // English.
            return table->GetPage() == GT::CTextCodeTable::PageJapanese ? m.mJapanese : m.mEnglish;
        }
    }
    return text;
}

void HandleErrorA(int code)
{
    // Buffered rather than shown, so several errors can be flushed together by FlushErrorA.
    if (CZulTextOut* out = ZulX().GetBufferedErrorOut()) {
        out->Write(ZulMessageText(code));
    }
}

int HandleErrorS(int code)
{
    return TextDialog(CZulTextOut::DialogTypeOk, code, CZulTextOut::DialogIconCaution);
}

int TextDialog(CZulTextOut::EDialogType type, int code, CZulTextOut::EDialogIcon icon)
{
    CZulTextOut* out = ZulX().GetErrorOut();
    // Returns 0 when no error output is installed.
    return out != nullptr ? out->Dialog(type, ZulMessageText(code), icon) : 0;
}

void FlushErrorA()
{
    CZulX& registry = ZulX();
    // Flushes only when the buffered output really is a CZulTextOutBuffer; otherwise nothing
    // happens.
    if (auto* buffer = dynamic_cast<CZulTextOutBuffer*>(registry.GetBufferedErrorOut())) {
        buffer->Flush(registry.GetErrorOut());
    }
}
