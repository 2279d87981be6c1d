#pragma once
// The self-test harness as the editor core derives from it.

#include "General/Verso/QXTestAbst.h"

class CQXTest : public AQXTest {
public:
    CQXTest() = default;
    ~CQXTest() override = default;

    void Setup(const CPreset& preset) override;
    void AddInfos(CSongInfos& infos) override;
    bool ReadSong(const CSong::CInfo& info, CSong& song) override;
};
