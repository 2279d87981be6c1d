/*
 * Passes setup, song listing and song reading straight to the self-test base, adding nothing.
 */
#include "General/Verso/QXTest.h"

void CQXTest::Setup(const CPreset& preset)
{
    AQXTest::Setup(preset);
}

void CQXTest::AddInfos(CSongInfos& infos)
{
    AQXTest::AddInfos(infos);
}

bool CQXTest::ReadSong(const CSong::CInfo& info, CSong& song)
{
    return AQXTest::ReadSong(info, song);
}
