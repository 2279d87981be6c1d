#include "General/Verso/ToneImporter.h"

#include "General/Com/BufferedWaveSamples.h"
#include "General/Com/Song.h"
#include "General/Com/WaveCacheChange.h"
#include "General/Verso/DeviceFile.h"
#include "General/Verso/ToneFile.h"
#include "General/Verso/ToneFileIdentity.h"
#include "General/Verso/ToneSlotsOnCard.h"
#include "Library/GT/Com/FileSystemAbstract.h"
#include "Library/SL/Com/Channel.h"
#include "Library/SL/Com/ChannelCollection.h"
#include "Library/SL/Com/LoopMode.h"
#include "Library/SL/Com/WaveFileIo.h"

#include <cmath>

bool CToneImporter::Import(const std::string& path, CSong& song, CDrumKit& kit, long noteNumber) const
{
    CDrumKit::CNote* note = kit.GetKitNote(noteNumber);
    if (note == nullptr) {
        return false;
    }
    std::unique_ptr<std::vector<double>> samples = ReadFile(path);
    if (!samples || !FixFrameCount(*samples, kit, *note)) {
        return false;
    }
    // What a write cut off earlier left in the folder is dealt with before a slot is chosen: a
    // tone set aside there may get its name back. The folder's volume is asked there, once for
    // the whole write.
    std::optional<GT::EVolumeKind> kind;
    if (!song.GetInfo().GetFolderPath().empty()) {
        CToneSlotsOnCard card(song.GetInfo().GetFolderPath(), false);
        if (!card.Tidy(&song.GetToneFiles())) {
            return false;
        }
        kind = card.VolumeKind();
    }
    const long slot = FixToneNumber(*note, song, kit);
    if (slot < 0 || slot >= static_cast<long>(song.GetTones().size())) {
        return false;
    }
    const std::string& folder = song.GetInfo().GetFolderPath();
    if (folder.empty() || !GT::IsDirectoryValid(folder)) {
        return false;
    }
    const long frames = static_cast<long>(samples->size());
    if (!song.CheckToneDriveCapacity(slot, frames)) {
        return false;
    }
    const CTone tone = CreateTone(slot, frames);
    const std::string tonePath = folder + CToneFile::ToBaseName(slot) + AQxFile::GetExtensionName();
    CSong::SToneFile written;
    if (!CToneFile::Write(tonePath, tone, *samples, &written, kind)) {
        // A write rewriting this copy's own file in place and cut off part way has put the old
        // bytes back: the file is still its own, though no longer of the same time.
        CSong::CToneFiles& files = song.GetToneFiles();
        const std::size_t index = static_cast<std::size_t>(slot);
        if (index < files.size() && files[index]) {
            const CToneSlotsOnCard card(folder, false);
            std::vector<unsigned char> bytes;
            const std::optional<CSong::SToneFile> now = card.IsFolderOpen()
                ? UToneFileIdentity::Read(card.GetFolder(), CToneSlotsOnCard::NameOf(slot), bytes, UDeviceFile::kMaxFileSize)
                : std::nullopt;
            if (now && UToneFileIdentity::HasBytesOf(*now, *files[index])) {
                files[index] = now;
            }
        }
        return false;
    }

    note->mToneNumber = static_cast<unsigned char>(slot);
    note->mToneGroup = 1;
    note->mVoiceId = CSong::ToVoiceId(noteNumber);
    note->mLevel = 1.0;
    note->mPan = 64;
    note->mSampleScale = static_cast<double>(CTone::GetSampleMaxLimit());
    note->mMuteGroup = noteNumber == 42 || noteNumber == 46;

    CTone& songTone = song.GetTones()[static_cast<std::size_t>(slot)];
    std::vector<std::vector<double>>& buffers = SongWaveBuffers();
    if (buffers.size() < song.GetTones().size()) {
        buffers.resize(song.GetTones().size());
    }
    std::vector<double>& buffer = buffers[static_cast<std::size_t>(slot)];
    const std::string oldWaveId = songTone.mWaveId;
    {
        // No voice reads samples the change releases, and none is built from them meanwhile.
        const StWaveCacheChange change({oldWaveId, tone.mWaveId});
        CBufferedWaveSamples& cache = BufferedWaveSamples();
        if (!oldWaveId.empty()) {
            cache.RemoveObject(oldWaveId);
        }
        // The buffer is about to change: nothing may keep pointing into it.
        while (cache.RemoveObject(tone.mWaveId)) {
        }
        songTone = tone;
        buffer = *samples;
        // The file just written is this copy's own, to delete once no kit plays its tone.
        CSong::CToneFiles& files = song.GetToneFiles();
        if (files.size() < song.GetTones().size()) {
            files.resize(song.GetTones().size());
        }
        files[static_cast<std::size_t>(slot)] = written;
        CBufferedWaveSamples::CEntry* entry = cache.AddEmptyObject();
        entry->mId = tone.mWaveId;
        entry->mData = buffer.data();
        entry->mSize = static_cast<long>(buffer.size());
        entry->mAttribute = MonoFloat64Attribute(entry->mSize);
    }
    return true;
}

std::unique_ptr<std::vector<double>> CToneImporter::ReadFile(const std::string& path) const
{
    long long size = 0;
    if (!GT::GetFileSize(path, size) || size > kMaxFileSize) {
        return nullptr;
    }
    SL::CWaveFileIo io(true);
    io.SetAvailableFileFormats({SL::CWaveFileFormat::RiffWave, SL::CWaveFileFormat::FormAiff});
    const std::shared_ptr<SL::IWave> wave = io.Load(path, true, SL::CBitDepth::Float64);
    if (!wave) {
        return nullptr;
    }
    // Eight-bit AIFF samples are signed, WAV ones unsigned: both are 8-bit integers.
    const SL::CBitDepth recorded = wave->GetRecordBitDepth();
    if (recorded != SL::CBitDepth::Integer8 && recorded != SL::CBitDepth::Integer8S
        && recorded != SL::CBitDepth::Integer16) {
        return nullptr;
    }
    const double rate = wave->GetSampleRate();
    if (!std::isfinite(rate) || std::round(rate) != static_cast<double>(kSampleRate)) {
        return nullptr;
    }
    const SL::CChannelCollection& channels = wave->Channels();
    if (channels.empty() || channels.size() > 2) {
        return nullptr;
    }
    std::vector<const std::vector<double>*> data;
    for (const auto& channel : channels) {
        const auto* typed = dynamic_cast<const SL::CChannel<SL::CBitDepth::IdFloat64>*>(channel.get());
        if (typed == nullptr) {
            return nullptr;
        }
        data.push_back(typed);
    }
    const std::vector<double>& first = *data.front();
    auto samples = std::make_unique<std::vector<double>>(first.size(), 0.0);
    const double count = static_cast<double>(data.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        double sum = 0.0;
        for (const std::vector<double>* channel : data) {
            sum += i < channel->size() ? (*channel)[i] : 0.0;
        }
        (*samples)[i] = data.size() == 1 ? sum : sum / count;
    }
    return samples;
}

bool CToneImporter::FixFrameCount(std::vector<double>& samples, const CDrumKit& kit, const CDrumKit::CNote& note) const
{
    const std::int64_t frames = static_cast<std::int64_t>(samples.size());
    if (frames < kMinFrameCount) {
        return false;
    }
    if (frames + kit.GetTonesFrameCount(note.mNoteNumber) > kMaxKitFrames) {
        return false;
    }
    samples.resize(static_cast<std::size_t>(frames / kFrameGranule * kFrameGranule));
    return true;
}

long CToneImporter::FixToneNumber(const CDrumKit::CNote& note, const CSong& song, const CDrumKit& kit) const
{
    const CToneSlotsOnCard card(song.GetInfo().GetFolderPath());
    // The note keeps its own song tone only while nothing on the card takes it but this copy's
    // own file of it; kits that cannot be read may play any tone, and the note then takes a
    // fresh slot.
    const auto keepsOwn = [&] {
        const CSong::CToneFiles& files = song.GetToneFiles();
        const std::size_t slot = note.mToneNumber;
        return card.AreKitsKnown()
            && !card.IsTaken(note.mToneNumber, slot < files.size() ? files[slot] : std::nullopt);
    };
    if (note.mToneGroup != 0 && !SharesToneA(note, song, kit) && keepsOwn()) {
        return note.GetSongTone() != nullptr ? static_cast<long>(note.mToneNumber) : -1;
    }
    return FindUnusedTone(song.GetTones(), card);
}

bool CToneImporter::SharesToneA(const CDrumKit::CNote& note, const CSong& song, const CDrumKit& kit) const
{
    for (const CDrumKit& songKit : song.GetDrumKits()) {
        if (songKit.SharesTone(note)) {
            return true;
        }
    }
    return kit.SharesTone(note);
}

long CToneImporter::FindUnusedTone(const CTones& tones, const CToneSlotsOnCard& card) const
{
    for (std::size_t slot = 0; slot < tones.size(); ++slot) {
        if (tones[slot].mToneId.empty() && !card.IsTaken(static_cast<long>(slot))) {
            return static_cast<long>(slot);
        }
    }
    return -1;
}

CTone CToneImporter::CreateTone(long slot, long frameCount) const
{
    CTone tone;
    tone.mFileName.clear();
    tone.mToneId = CSong::ToToneId(slot);
    tone.mWaveId = CSong::ToWaveId(slot);
    tone.mLoopType = SL::CLoopMode::IdOneShot;
    tone.mLoopPoint = 0;
    tone.mStart = 0;
    tone.mEnd = frameCount - 1;
    tone.mEnvelope = {CTone::SEnvelopePoint{0, 1.0}, CTone::SEnvelopePoint{frameCount, 1.0},
                      CTone::SEnvelopePoint{0, 0.0}, CTone::SEnvelopePoint{0, 0.0}};
    return tone;
}
