// Writes the seed corpora of the audio fuzz targets: fuzz_audio_data gets a WAV tone, the Ogg
// test tone and cut copies of both; fuzz_asset_container gets whole files with sounds.
// Usage: audio_seeds <corpus folder> <Ogg tone file>
#include "assetfile/Header.h"
#include "assetfile/Sound.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void Write(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
}

std::vector<uint8_t> Cut(const std::vector<uint8_t> &bytes, size_t length) {
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(std::min(length, bytes.size())));
}

// A whole asset file with a WAV sound, an empty slot and an Ogg sound, read by the audio system
// or (newAudio 0) by the legacy sound list.
std::vector<uint8_t> AssetFileSeed(const std::vector<uint8_t> &wav, const std::vector<uint8_t> &ogg,
                                   int newAudio) {
    assetfile::CAssetFile file;
    assetfile::OptionsFields options;
    options.words[2] = newAudio; // the new audio system
    assetfile::WriteOptions(file.Chunk("OPTN"), options);
    assetfile::SoundFields wavSound;
    wavSound.fileName = "tone.wav";
    wavSound.audioIndex = 0;
    assetfile::SoundFields oggSound = wavSound;
    oggSound.fileName = "tone.ogg";
    oggSound.kind = 103;
    oggSound.audioIndex = 1;
    assetfile::WriteSounds(file.Chunk("SOND"), {wavSound, std::nullopt, oggSound});
    assetfile::WriteAudio(file.Chunk("AUDO"), {wav, ogg});
    return file.Build();
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3)
        return 2;
    // argv[1] is this target's corpus folder, argv[2] the source tree (for the Ogg fixture).
    const std::filesystem::path folder = argv[1];
    std::ifstream in(std::filesystem::path(argv[2]) / "tests/sound/tone440.ogg", std::ios::binary);
    std::vector<uint8_t> ogg((std::istreambuf_iterator<char>(in)), {});
    std::vector<int16_t> samples(2205);
    for (size_t i = 0; i < samples.size(); i++)
        samples[i] = int16_t(12000 * std::sin(2 * M_PI * 440 * double(i) / 22050));
    std::vector<uint8_t> wav = assetfile::WavImage(samples, 1, 22050);

    const std::string data = folder.string() + "/";
    Write(data + "tone.wav", wav);
    Write(data + "tone.ogg", ogg);
    Write(data + "cut.wav", Cut(wav, 40));
    Write(data + "cut.ogg", Cut(ogg, ogg.size() / 2));
    // One more seed of fuzz_asset_container, in that target's folder beside this one.
    const std::filesystem::path containerFolder = folder.parent_path() / "asset_container";
    std::filesystem::create_directories(containerFolder);
    const std::string container = containerFolder.string() + "/";
    Write(container + "audio_file", AssetFileSeed(wav, Cut(ogg, 600), 1));
    Write(container + "legacy_sound_file", AssetFileSeed(wav, Cut(ogg, 600), 0));
    return ogg.empty() ? 1 : 0;
}
