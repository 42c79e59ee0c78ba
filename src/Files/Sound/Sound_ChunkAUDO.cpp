// The AUDO chunk reader: binds the sounds to their sample data, for the audio system or for the
// legacy layer while the audio system is off.
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Main.h"

void Sound_ReadAudioChunk(const CFormView &file, const FormChunk &chunk) {
    if (Audio_Wanted())
        Audio_WAVs(file, chunk);
    else
        Wave_Init(file, chunk);
}
