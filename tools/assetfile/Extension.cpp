// The extension package chunk writer.
#include "assetfile/Extension.h"

namespace assetfile {

namespace {

// Gives an empty label to each std::nullopt slot, which List writes as the offset 0. For example,
// prefix "extension" with items {a, nullopt, b} gives "extension.0", "", "extension.2".
template <typename T>
std::vector<std::string> Labels(const std::string &prefix, const std::vector<std::optional<T>> &items) {
    std::vector<std::string> labels;
    for (size_t i = 0; i < items.size(); ++i)
        labels.push_back(items[i] ? prefix + "." + std::to_string(i) : "");
    return labels;
}

} // namespace

CChunkWriter &WriteExtensions(CChunkWriter &chunk,
                              const std::vector<std::optional<ExtensionFields>> &packages) {
    std::vector<std::string> packageLabels = Labels("extension", packages);
    chunk.List(packageLabels);
    for (size_t p = 0; p < packages.size(); ++p) {
        if (!packages[p])
            continue;
        // File labels are built from the package label, so they stay unique across packages:
        // "extension.1.file.0" cannot collide with the files of package 0.
        std::vector<std::string> fileLabels = Labels(packageLabels[p] + ".file", packages[p]->files);
        chunk.Label(packageLabels[p]).Str(packages[p]->key).Str(packages[p]->name).List(fileLabels);
        for (size_t f = 0; f < fileLabels.size(); ++f) {
            const std::optional<ExtensionFileFields> &file = packages[p]->files[f];
            if (!file)
                continue;
            // Function labels nest one level deeper in the same way, for example
            // "extension.1.file.0.function.2".
            std::vector<std::string> functionLabels = Labels(fileLabels[f] + ".function", file->functions);
            chunk.Label(fileLabels[f])
                .Str(file->fileName)
                .Str(file->finalName)
                .Str(file->initName)
                .U32(file->kind);
            // The function offset list follows the file's own four fields, so the function records
            // come after both.
            chunk.List(functionLabels);
            for (size_t n = 0; n < functionLabels.size(); ++n) {
                const std::optional<ExtensionFunctionFields> &function = file->functions[n];
                if (!function)
                    continue;
                chunk.Label(functionLabels[n])
                    .Str(function->name)
                    .U32(function->id)
                    .U32(function->convention);
                chunk.U32(function->resultType).Str(function->externalName);
                // When argCount is set it is written as the count, but every word in argTypes is
                // still written after it.
                chunk.U32(function->argCount.value_or(uint32_t(function->argTypes.size())));
                for (uint32_t type : function->argTypes)
                    chunk.U32(type);
            }
        }
    }
    // The same writer is returned, positioned after the last function record, so further writes
    // can be chained.
    return chunk;
}

} // namespace assetfile
