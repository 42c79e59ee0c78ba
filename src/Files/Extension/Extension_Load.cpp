// The EXTN chunk: packages, their files and the files' functions, read through the checked view.
#include "Files/Extension/Extension_Main.h"
#include "Files/Runner/Form_Main.h"

#include <algorithm>

namespace {

std::string Text(const CFormView &file, uint64_t field) {
    const char *text = file.String(file.U32(field));
    return text != nullptr ? text : "";
}

// {name, id, convention, result type, external name, n, n argument types}
std::unique_ptr<CExtensionFunction> ReadFunction(const CFormView &file, uint32_t record) {
    auto function = std::make_unique<CExtensionFunction>();
    function->name = Text(file, record);
    function->id = file.I32(record + uint64_t(4));
    function->convention = file.U32(record + uint64_t(8));
    function->resultType = file.U32(record + uint64_t(12));
    function->externalName = Text(file, record + uint64_t(16));
    uint32_t count = file.U32(record + uint64_t(20));
    function->argCount = int32_t(count);
    for (uint32_t i = 0; i < std::min<uint32_t>(count, kExtensionArgTypes); ++i)
        function->argTypes[i] = file.U32(record + 24 + uint64_t(i) * 4);
    return function;
}

// {file name, finalization name, initialization name, kind, function list}
std::unique_ptr<CExtensionFile> ReadFile(const CFormView &file, uint32_t record) {
    auto extensionFile = std::make_unique<CExtensionFile>();
    extensionFile->fileName = Text(file, record);
    extensionFile->finalName = Text(file, record + uint64_t(4));
    extensionFile->initName = Text(file, record + uint64_t(8));
    extensionFile->kind = file.U32(record + uint64_t(12));
    CFormList functions(file, record + uint64_t(16));
    for (uint32_t i = 0; i < functions.Count(); ++i)
        if (uint32_t entry = functions.Entry(i))
            extensionFile->functions.push_back(ReadFunction(file, entry));
    return extensionFile;
}

// {key, name, file list}
std::unique_ptr<CExtensionPackage> ReadPackage(const CFormView &file, uint32_t record) {
    auto package = std::make_unique<CExtensionPackage>();
    package->key = Text(file, record);
    package->name = Text(file, record + uint64_t(4));
    CFormList files(file, record + uint64_t(8));
    for (uint32_t i = 0; i < files.Count(); ++i)
        if (uint32_t entry = files.Entry(i))
            package->files.push_back(ReadFile(file, entry));
    return package;
}

} // namespace

void Extension_RegisterChunk() {
    Form_RegisterChunkReader(Form_Tag("EXTN"), FormPass::Second, Extension_Load);
}

// Slots stay empty where the chunk has no package. Nothing changes unless the whole chunk reads.
void Extension_Load(const CFormView &file, const FormChunk &chunk) {
    CFormList list(file.Payload(chunk), chunk.offset);
    std::vector<std::unique_ptr<CExtensionPackage>> packages(list.Count());
    for (uint32_t i = 0; i < list.Count(); ++i)
        if (uint32_t entry = list.Entry(i))
            packages[i] = ReadPackage(file, entry);
    Extension_SetPackages(std::move(packages));
}
