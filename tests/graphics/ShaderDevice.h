// The offscreen device with the shader builtins and the shader chunk reader installed, for tests
// that draw through shaders read from an asset file; the end undoes what the start set up.
#pragma once

#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Runner/Form_Main.h"
#include "ImageFixtures.h"
#include "OffscreenDevice.h"
#include "Platform/MemoryManager.h"
#include "function/FunctionCall.h"

#include "assetfile/Shader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

struct ShaderDeviceTest : ::testing::Test {
    OffscreenDevice screen;
    ClearShaderHooks savedClearHooks = Graphics_ClearShaderHooks;
    LogCapture log;
    std::vector<uint8_t> file; // the asset file the shaders were read from, kept while they live
    std::string reported;      // the errors the last reporting call raised

    // A square device of `size` pixels; the caller goes on only if the test is neither skipped
    // nor failed.
    void StartShaders(const char *name, int size) {
        int id;
        if (!Function_FindId("shader_set", &id))
            Shader_RegisterBuiltins();
        Shader_RegisterChunk();
        Error_ShowErrors = 0;
        GameQuitting = 0;
        Shader_Install();
        screen.Start(name, size, size);
        if (!IsSkipped() && !HasFatalFailure())
            Texture_SetInterpolation(false);
    }
    // Reads a SHDR chunk of these records as the loader does.
    void LoadShaders(const std::vector<std::optional<assetfile::ShaderFields>> &shaders) {
        assetfile::CAssetFile asset;
        assetfile::WriteShaders(asset.Chunk("SHDR"), shaders);
        file = asset.Build();
        ASSERT_TRUE(Form_ProcessChunks(file.data(), file.size())) << Form_LastError();
    }
    // Frees the shaders, the textures and `own`, the test's own texture.
    void StopShaders(HostTexture own) {
        Shader_FreeAll();
        Form_Release();
        if (g_GraphicsDevice) {
            Texture_FreeAll();
            if (own != HostTexture::None)
                g_GraphicsDevice->Release(own);
        }
        screen.Stop();
        Graphics_ClearShaderHooks = savedClearHooks;
        Graphics_UploadShaderMatrices = nullptr;
        MemoryManager::Free(LastErrorText);
        LastErrorText = nullptr;
        Error_ShowErrors = 1;
        GameQuitting = 0;
    }
};
