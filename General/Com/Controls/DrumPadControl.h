#pragma once
// The script's "drumPad": a round button standing for one note of the drum kit being previewed;
// pressing it sounds that note at once on the preview's synthesizer, past the sequencer.

#include "General/Com/Controls/Buttons.h"
#include "General/Com/DrumKit.h"

#include <memory>
#include <string>

class CDrumPadControl : public CCircleButton {
public:
    static const std::string& Type();

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    // Copies the previewed kit's note for the pad's value (through the press value when there
    // is one); a pad without a value stands for note number 0.
    void UpdateCache() override;
    const std::string& GetType() const override { return Type(); }
    void HandlePress(CZulMouseInfo* info) override;

    // Sounds the copied note; false when it has no sounding tone or nothing plays the preview.
    bool AddVoice();

    bool HasNote() const { return mHasNote; }
    const CDrumKit::CNote& GetNote() const { return mNote; }

private:
    // The kit the note was copied from: the note reads its tones through it, so the pad keeps it
    // alive after the preview has moved on to another kit.
    std::shared_ptr<const CDrumKit> mKit;
    CDrumKit::CNote mNote;
    bool mHasNote = false;
};
