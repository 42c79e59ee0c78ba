// The SOND chunk reader: the sound records go to the audio system, or to the legacy layer while
// the audio system is off. Also registers both sound chunk readers with the loader.
#include "Files/Runner/Form_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Main.h"

namespace {

// Before each walk: the next SOND chunk builds the list afresh.
void ResetSounds() {
    Audio_ClearAssets();
    Sound_Reset();
}

} // namespace

void Sound_RegisterChunks() {
    Form_RegisterChunkReader(Form_Tag("SOND"), FormPass::Second, Sound_ReadSoundChunk);
    Form_RegisterChunkReader(Form_Tag("AUDO"), FormPass::Second, Sound_ReadAudioChunk);
    Form_RegisterChunkReset(Form_Tag("SOND"), ResetSounds);
}

void Sound_ReadSoundChunk(const CFormView &file, const FormChunk &chunk) {
    if (Audio_Wanted())
        Audio_Load(file, chunk);
    else
        Sound_Init(file, chunk);
}
