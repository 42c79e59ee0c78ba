// The package, file and function objects of extension packages.
#include "Files/Base/Random.h"
#include "Files/Extension/Extension_Main.h"

#include <cstring>

uint32_t CExtensionFunction::GetArgType(int index) const {
    return index >= 0 && index < kExtensionArgTypes ? argTypes[index] : 2;
}

CExtensionFunction *CExtensionFile::FindFunction(const char *name) const {
    if (name == nullptr)
        return nullptr;
    for (const auto &function : functions)
        if (function->name == name)
            return function.get();
    return nullptr;
}

// The random key is drawn from the game's generator, as every package construction does.
CExtensionPackage::CExtensionPackage() : key("temp" + std::to_string(Random_Int(999))) {}

CExtensionFunction *CExtensionPackage::FindFunction(const char *name) const {
    for (const auto &file : files)
        if (CExtensionFunction *function = file->FindFunction(name))
            return function;
    return nullptr;
}

CExtensionFunction *CExtensionPackage::FindFunctionById(int id) const {
    for (const auto &file : files)
        for (const auto &function : file->functions)
            if (function->id == id)
                return function.get();
    return nullptr;
}
