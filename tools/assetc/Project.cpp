// The build: the manifest read into the writers' records, every script text compiled as a check,
// the images packed into texture pages, then the chunks written in the order the loader reads them.
#include "assetc/Project.h"

#include "assetc/Image.h"
#include "assetc/Packer.h"
#include "assetc/ScriptCheck.h"
#include "assetfile/AssetWriter.h"
#include "assetfile/Background.h"
#include "assetfile/Code.h"
#include "assetfile/Debug.h"
#include "assetfile/Extension.h"
#include "assetfile/Font.h"
#include "assetfile/Header.h"
#include "assetfile/Object.h"
#include "assetfile/Path.h"
#include "assetfile/Room.h"
#include "assetfile/Script.h"
#include "assetfile/Shader.h"
#include "assetfile/Sound.h"
#include "assetfile/Sprite.h"
#include "assetfile/Timeline.h"

#include <json.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;
using namespace assetfile;

namespace assetc {

std::string Diagnostic_Text(const Diagnostic &d) {
    std::string at = d.file;
    if (d.line > 0)
        at += ":" + std::to_string(d.line) + ":" + std::to_string(d.column);
    return at + ": error: " + d.message;
}

// A relative file name is joined onto the folder, and an absolute one is kept as it is. For
// example, folder "proj" with file "scripts/a.vtl" yields "proj/scripts/a.vtl:…: error: …".
std::string Diagnostic_Text(const std::string &folder, const Diagnostic &d) {
    Diagnostic placed = d;
    if (!fs::path(d.file).is_absolute())
        placed.file = (fs::path(folder) / d.file).string();
    return Diagnostic_Text(placed);
}

namespace {

constexpr const char *kManifest = "manifest.json";
// The packer reserves this many pixels to the right of and below each image.
constexpr int kPagePadding = 2; // free pixels between images, so filtering never reads a neighbour
constexpr int kRoomSlots = 8;   // backgrounds and views per room
// Instance ids run on from here across every room in manifest order, and the header records the
// last one used.
constexpr int kFirstInstanceId = 100001;
// Tile ids count the same way as instance ids, from their own start.
constexpr int kFirstTileId = 10000001;
// INT32_MIN cannot come from the manifest through Action, so Build can tell "not given" apart from
// every real code index and replace it with 0 or -1.
constexpr int32_t kNoCode = INT32_MIN; // creation code not given, until the kind of build is known
// assetc writes a GEN8 header, which the runner registers its builtins for at this level.
constexpr int kFormatLevel = 800;
// The option words the manifest sets, by their place in OPTN.
constexpr size_t kOptionFullscreen = 0, kOptionNewAudio = 2, kOptionShowCursor = 4, kOptionWindowColour = 8,
                 kOptionSetDisplayMode = 9, kOptionColourDepth = 10, kOptionResolution = 11,
                 kOptionFrequency = 12, kOptionAltEnter = 15, kOptionFreezeInactive = 22,
                 kOptionAbortOnError = 32, kOptionUnsetVariableError = 33;
// The header's info flags.
constexpr uint32_t kInfoFullscreen = 0x1, kInfoShowCursor = 0x20, kInfoSizeable = 0x40, kInfoSteam = 0x1000,
                   kInfoRoamingSave = 0x2000;
constexpr uint32_t kRoomClearDisplay = 2; // the room flag the views' drawing reads
// The display mode codes by the sizes and rates they stand for; code = position + 1.
constexpr std::array<std::pair<int, int>, 6> kResolutions = {
    {{320, 240}, {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}}};
// A frequency's code is its position plus one, as for the resolutions. For example, 85 is at
// position 2, so it is written as 3.
constexpr std::array<int, 5> kFrequencies = {60, 70, 85, 100, 120};
// A package of this name is skipped by the runner.
constexpr const char *kReservedPackage = "Bivo";
// The most argument types an extension function may list, enforced when its "arguments" are read.
constexpr size_t kExtensionArgTypes = 16;

// The event types by the names the manifest uses, at their numbers.
constexpr std::array<const char *, 12> kEventTypes = {"create",    "destroy",  "alarm",      "step",
                                                      "collision", "keyboard", "mouse",      "other",
                                                      "draw",      "keypress", "keyrelease", "trigger"};
// The position of "collision" in kEventTypes. Events of this type take an object name instead of a
// number.
constexpr int kCollisionEvent = 4;

// A name must be non-empty, must not start with a digit, and may contain only letters, digits and
// '_'. So "_spr1" passes, while "1up" and "my-sprite" fail. The unsigned char casts keep bytes
// above 127 valid arguments to the ctype functions.
bool IsName(const std::string &name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
        return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

bool Contains(const std::vector<std::string> &list, const std::string &name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// Every manifest error goes through here as a BuildFailed with one diagnostic. Because it never
// returns, callers can use it as a guard without an else branch.
[[noreturn]] void Fail(const std::string &file, const std::string &message, int line = 0, int column = 0) {
    throw BuildFailed({Diagnostic{file, line, column, message}});
}

// One JSON object of the manifest with its path ("rooms[0].views[1]") for messages.
class CJson {
public:
    // The object pointer is not owned. The tree belongs to CBuilder::m_json (or m_empty), so a
    // CJson is only valid while its builder lives.
    CJson(json_object *object, std::string path) : m_object(object), m_path(std::move(path)) {}

    const std::string &Path() const { return m_path; }
    // Builds the dotted path used in messages. Path "rooms[0]" with key "views" gives
    // "rooms[0].views", and at the top level the key stands alone.
    std::string Field(const char *key) const { return m_path.empty() ? key : m_path + "." + key; }
    // A null key makes the message name the object itself, as in "rooms[0].views[1]: …".
    [[noreturn]] void Error(const char *key, const std::string &message) const {
        Fail(kManifest, (key != nullptr ? Field(key) : m_path) + ": " + message);
    }

    // A misspelt key would otherwise be a silent default.
    void Allow(std::initializer_list<const char *> keys) const {
        // Every key of the object must be in the allowed list. The first unknown key ends the
        // build, naming its full path.
        json_object_object_foreach(m_object, key, value) {
            (void)value;
            if (std::none_of(keys.begin(), keys.end(),
                             [&](const char *k) { return std::strcmp(k, key) == 0; }))
                Error(key, "unknown key");
        }
    }

    // json_object_object_get_ex yields a null value for a key written as JSON null. Such a key
    // therefore reads as absent everywhere below, and fallbacks apply to it.
    json_object *Get(const char *key) const {
        json_object *value = nullptr;
        return json_object_object_get_ex(m_object, key, &value) ? value : nullptr;
    }
    bool Has(const char *key) const { return Get(key) != nullptr; }

    // Required form: a missing key or one of another JSON type is an error, never an empty string.
    std::string String(const char *key) const {
        json_object *value = Get(key);
        if (value == nullptr)
            Error(key, "missing");
        if (!json_object_is_type(value, json_type_string))
            Error(key, "expected a string");
        return json_object_get_string(value);
    }
    // The fallback is used only when the key is absent. A key that is present but not a string is
    // still an error.
    std::string String(const char *key, const std::string &fallback) const {
        return Has(key) ? String(key) : fallback;
    }
    std::optional<std::string> OptionalString(const char *key) const {
        return Has(key) ? std::optional<std::string>(String(key)) : std::nullopt;
    }
    // Accepts JSON integers as well as reals, so "volume": 1 and "volume": 1.0 read the same.
    double Real(const char *key, double fallback) const {
        json_object *value = Get(key);
        if (value == nullptr)
            return fallback;
        if (!json_object_is_type(value, json_type_int) && !json_object_is_type(value, json_type_double))
            Error(key, "expected a number");
        return json_object_get_double(value);
    }
    // Only a JSON integer is accepted, so 1.0 is "expected a whole number". The value is read as
    // 64 bits first so that, for example, 3000000000 is reported as "out of range" instead of
    // wrapping.
    int Int(const char *key, int fallback) const {
        json_object *value = Get(key);
        if (value == nullptr)
            return fallback;
        if (!json_object_is_type(value, json_type_int))
            Error(key, "expected a whole number");
        int64_t number = json_object_get_int64(value);
        if (number < INT32_MIN || number > INT32_MAX)
            Error(key, "out of range");
        return int(number);
    }
    // The Has check comes first so that an absent key fails as "missing" instead of quietly taking
    // the 0 passed on below.
    int Int(const char *key) const {
        if (!Has(key))
            Error(key, "missing");
        return Int(key, 0);
    }
    // Strict: 0, 1 and "true" are rejected, and only JSON true or false is accepted.
    bool Bool(const char *key, bool fallback) const {
        json_object *value = Get(key);
        if (value == nullptr)
            return fallback;
        if (!json_object_is_type(value, json_type_boolean))
            Error(key, "expected true or false");
        return json_object_get_boolean(value) != 0;
    }
    // Missing is an empty list; each element must be an object.
    std::vector<CJson> List(const char *key) const {
        std::vector<CJson> items;
        json_object *value = Get(key);
        if (value == nullptr)
            return items;
        if (!json_object_is_type(value, json_type_array))
            Error(key, "expected a list");
        // Each element gets its own path, for example "objects[2]". A non-object element fails
        // through Fail directly, because that path already carries the index.
        for (size_t i = 0; i < json_object_array_length(value); ++i) {
            json_object *item = json_object_array_get_idx(value, i);
            std::string path = Field(key) + "[" + std::to_string(i) + "]";
            if (!json_object_is_type(item, json_type_object))
                Fail(kManifest, path + ": expected an object");
            items.emplace_back(item, path);
        }
        return items;
    }
    // Absent gives nullopt, so callers can write if (auto x = Object(...)). A present key of
    // another type is an error.
    std::optional<CJson> Object(const char *key) const {
        json_object *value = Get(key);
        if (value == nullptr)
            return std::nullopt;
        if (!json_object_is_type(value, json_type_object))
            Error(key, "expected an object");
        return CJson(value, Field(key));
    }
    // Raw access is used where the keys themselves are data, such as the constants of the options,
    // which have no fixed key list.
    json_object *Raw() const { return m_object; }

private:
    json_object *m_object;
    std::string m_path;
};

struct JsonDeleter {
    // Drops the reference that parsing handed over, releasing the whole manifest tree with it.
    void operator()(json_object *object) const { json_object_put(object); }
};

// A script text and where it came from, checked once every resource name is known; the text
// starts after `lineOffset` lines of its file.
struct CodeText {
    std::string file;
    std::string text;
    int lineOffset = 0;
};

// An image waiting for a place on a texture page, the TPAG entry it becomes, and whose it is.
struct PageImage {
    Image image;
    // The index of this image's TPAG entry in m_pageEntries. Resources store it before packing has
    // filled the entry in.
    size_t entry = 0;
    // The manifest path (and file) used when the image cannot fit a page.
    std::string owner;
};

// The functions of a script file of an extension package: each opens with a line
// "#define <name>" and runs to the next such line, as the runner reads them.
struct CodeSection {
    std::string name;
    std::string text;
    int lineOffset = 0; // lines of the file before the section's text
};

// Lines before the first "#define" belong to no section and are dropped. For "x\n#define
// foo\na\nb\n#define bar\nc", the line "x" is dropped, then foo gets "a\nb\n" with offset 2 and
// bar gets "c\n" with offset 5.
std::vector<CodeSection> SplitSections(const std::string &text) {
    std::vector<CodeSection> sections;
    int line = 0;
    for (size_t at = 0; at < text.size(); ++line) {
        // With no newline left, find gives npos and min clamps it to the text size. Setting at =
        // end + 1 then ends the loop after the last row.
        size_t end = std::min(text.find('\n', at), text.size());
        std::string_view row(text.data() + at, end - at);
        size_t start = row.find_first_not_of(" \t");
        // Leading spaces and tabs are allowed. The word must be followed by a space, tab, CR or
        // the end of the row, so "#defined x" does not start a section.
        if (start != std::string_view::npos && row.substr(start).starts_with("#define") &&
            (row.size() == start + 7 || std::strchr(" \t\r", row[start + 7]) != nullptr)) {
            std::string_view rest = row.substr(start + 7);
            size_t nameStart = rest.find_first_not_of(" \t\r");
            std::string name;
            if (nameStart != std::string_view::npos)
                name =
                    std::string(rest.substr(nameStart, rest.find_first_of(" \t\r", nameStart) - nameStart));
            // line + 1 counts the rows up to and including the "#define" line, which is what
            // CheckCode adds to a problem's line number.
            sections.push_back({std::move(name), {}, line + 1});
        } else if (!sections.empty()) {
            // Rows are rejoined with "\n". A CR before the newline stays in the text, and the last
            // row gets a newline even if the file had none.
            sections.back().text.append(row).append("\n");
        }
        at = end + 1;
    }
    return sections;
}

// Holds every record read from the manifest until Build writes them. Methods fill m_names first,
// then the per-resource vectors, m_code, the native entry names and the texture page images. These
// are consumed by CheckCode, PackPages and the chunk writers, in that order.
class CBuilder {
public:
    CBuilder(fs::path folder, const BuildOptions &options)
        : m_folder(std::move(folder)), m_options(options) {}

    std::vector<uint8_t> Build();

private:
    // Reports a stage as "stage: count", for example "sprites: 12". It does nothing when the
    // caller gave no progress callback.
    void Progress(const std::string &stage, size_t count) {
        if (m_options.progress)
            m_options.progress(stage + ": " + std::to_string(count));
    }

    CJson ReadManifest();
    std::vector<uint8_t> ReadBytes(const std::string &name, const std::string &askedBy);
    // The bytes are taken as they are, with no decoding or line-ending change, so script line
    // numbers match the file.
    std::string ReadText(const std::string &name, const std::string &askedBy) {
        std::vector<uint8_t> bytes = ReadBytes(name, askedBy);
        return std::string(bytes.begin(), bytes.end());
    }
    // Reads a script file and queues it for the compile check; its text goes into the file.
    std::string Code(const CJson &at, const char *key);
    // Numbers a native code entry in the order the manifest names them: its code index.
    int32_t Native(const CJson &at, const char *key);
    // The action of an event or moment: script text under `fileKey` or a native entry under `nativeKey`.
    ActionFields Action(const CJson &at, const char *fileKey, const char *nativeKey);
    // Native entries and script text do not mix: code indices select one or the other.
    void CheckCodeKinds() const;

    // Reads only the "name" of each item in the list, so every later step can refer to resources
    // defined further down the manifest.
    std::vector<std::string> Names(const CJson &root, const char *list);
    // An error unless the name is a script name free of every resource, function and constant.
    void CheckName(const CJson &at, const char *key, const std::string &name,
                   const std::vector<std::string> &own);
    int IndexOf(const CJson &at, const char *key, const std::vector<std::string> &names, const char *kind,
                int none);
    // Reads and decodes a PNG file, then queues it. The owner text names the resource and the file
    // for the "does not fit" message.
    size_t AddPageImage(const std::string &file, const std::string &owner);
    size_t AddPageImage(Image image, const std::string &owner);

    void ReadWindow(const CJson &window);
    void ReadOptions(const CJson &options);
    void ReadExtensions(const CJson &root);
    void ReadObjectPhysics(const CJson &physics, ObjectFields &object);
    void ReadScripts(const CJson &root);
    void ReadSounds(const CJson &root);
    void ReadSprites(const CJson &root);
    void ReadBackgrounds(const CJson &root);
    void ReadFonts(const CJson &root);
    void ReadPaths(const CJson &root);
    void ReadShaders(const CJson &root);
    void ReadTimeLines(const CJson &root);
    void ReadObjects(const CJson &root);
    void ReadRooms(const CJson &root);
    void CheckCode();
    // The code the runner compiles from the file's text at load, in the order it numbers it.
    std::vector<const std::string *> LoadedCode() const;
    std::vector<uint8_t> DebugCompanion() const;
    void PackPages(int pageSize);

    fs::path m_folder;
    // A reference to the caller's options, which must outlive the builder. Project_Build keeps
    // both alive for the call.
    const BuildOptions &m_options;
    std::unique_ptr<json_object, JsonDeleter> m_json;
    // An empty object that stands in for a missing "options" key, so ReadOptions still applies
    // every default.
    std::unique_ptr<json_object, JsonDeleter> m_empty{json_object_new_object()};
    // Filled by Names before any Read method runs. Constants and extension functions are appended
    // while options and extensions are read.
    ResourceNames m_names;
    // Every text to compile-check, in the order read: script files, extension sections, moments,
    // events and creation code.
    std::vector<CodeText> m_code;
    std::vector<std::string> m_native;      // native entry names by code index
    // Manifest paths of the first native entry and the first script file. Non-empty means that
    // kind of code appears, and the paths go into CheckCodeKinds' message.
    std::string m_firstNative, m_firstText; // where each kind of code is first named

    HeaderFields m_header;
    OptionsFields m_optionWords;
    std::vector<std::optional<ExtensionFields>> m_extensions;
    std::vector<std::optional<ScriptFields>> m_scripts;
    std::vector<std::optional<SoundFields>> m_sounds;
    // Audio file bytes, one per sound, found through the sound's audioIndex.
    std::vector<std::optional<std::vector<uint8_t>>> m_audio;
    std::vector<std::optional<SpriteFields>> m_sprites;
    std::vector<std::optional<BackgroundFields>> m_backgrounds;
    std::vector<std::optional<FontFields>> m_fonts;
    std::vector<std::optional<PathFields>> m_paths;
    std::vector<std::optional<ShaderFields>> m_shaders;
    std::vector<std::optional<TimeLineFields>> m_timelines;
    std::vector<std::optional<ObjectFields>> m_objects;
    std::vector<std::optional<RoomFields>> m_rooms;
    std::vector<PageImage> m_pageImages;
    // One TPAG entry per queued image, at PageImage::entry. They stay default until PackPages
    // writes their places.
    std::vector<std::optional<TexturePageFields>> m_pageEntries;
    // The PNG bytes of each texture page, in page number order.
    std::vector<std::vector<uint8_t>> m_textures;
};

CJson CBuilder::ReadManifest() {
    std::string text = ReadText(kManifest, "");
    std::unique_ptr<json_tokener, void (*)(json_tokener *)> tokener(json_tokener_new(), json_tokener_free);
    // The length includes the terminating NUL, so the tokener sees the input end and finishes a
    // top-level value instead of waiting for more text.
    json_object *root = json_tokener_parse_ex(tokener.get(), text.c_str(), int(text.size()) + 1);
    json_tokener_error error = json_tokener_get_error(tokener.get());
    if (root == nullptr || error != json_tokener_success) {
        json_object_put(root);
        size_t offset = std::min(size_t(json_tokener_get_parse_end(tokener.get())), text.size());
        int line = 1, column = 1;
        for (size_t i = 0; i < offset; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        Fail(kManifest, std::string("not valid JSON: ") + json_tokener_error_desc(error), line, column);
    }
    // Ownership is taken before the type check, so the tree is released even when the next Fail
    // throws.
    m_json.reset(root);
    if (!json_object_is_type(root, json_type_object))
        Fail(kManifest, "expected an object at the top");
    return CJson(root, "");
}

// Paths are taken relative to the project folder. The askedBy path tells the user which manifest
// field named the file, as in "cannot read the file (named by sprites[0].frames[1])". An empty
// name is reported against the manifest, because it has no file of its own.
std::vector<uint8_t> CBuilder::ReadBytes(const std::string &name, const std::string &askedBy) {
    std::ifstream in(m_folder / name, std::ios::binary);
    // A directory is rejected on its own, because opening one as a stream does not fail
    // everywhere.
    if (name.empty() || !in || fs::is_directory(m_folder / name)) {
        std::string why =
            askedBy.empty() ? "cannot read the file" : "cannot read the file (named by " + askedBy + ")";
        Fail(name.empty() ? std::string(kManifest) : name, why);
    }
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The whole file is queued with line offset 0, so compile errors point at its own lines. The text
// is also returned, to be stored as the action's source.
std::string CBuilder::Code(const CJson &at, const char *key) {
    std::string file = at.String(key);
    std::string text = ReadText(file, at.Field(key));
    m_code.push_back({file, text, 0});
    if (m_firstText.empty())
        m_firstText = at.Field(key);
    return text;
}

// The code index is the order in which native entries are named across the whole manifest. The
// first entry gets 0 and the next 1, and naming one twice is an error.
int32_t CBuilder::Native(const CJson &at, const char *key) {
    std::string name = at.String(key);
    if (!IsName(name))
        at.Error(key, "\"" + name + "\" is not a native entry name (letters, digits and _)");
    if (Contains(m_native, name))
        at.Error(key, "the native entry \"" + name + "\" is named twice");
    if (m_firstNative.empty())
        m_firstNative = at.Field(key);
    m_native.push_back(name);
    return int32_t(m_native.size() - 1);
}

// Native gives a code index and no text. Script text gives index 0 with the text as source, and
// the runner numbers those texts itself. Naming neither reaches Code, which fails on the missing
// file key.
ActionFields CBuilder::Action(const CJson &at, const char *fileKey, const char *nativeKey) {
    if (at.Has(fileKey) && at.Has(nativeKey))
        at.Error(nativeKey, std::string("give \"") + fileKey + "\" or \"" + nativeKey + "\", not both");
    if (at.Has(nativeKey))
        return ActionFields{Native(at, nativeKey), std::nullopt};
    return ActionFields{0, Code(at, fileKey)};
}

// Reported at the first script text, pointing to the first native entry. A project may use only
// one kind of code.
void CBuilder::CheckCodeKinds() const {
    if (!m_firstNative.empty() && !m_firstText.empty())
        Fail(kManifest, m_firstText + ": script text in a project whose code is native (" + m_firstNative +
                            "); name a native entry instead");
}

// Each name is checked against the names already gathered in its own list and every list filled so
// far. Because scripts come first, a sprite that shares a script's name is reported on the sprite.
std::vector<std::string> CBuilder::Names(const CJson &root, const char *list) {
    std::vector<std::string> names;
    for (const CJson &item : root.List(list)) {
        std::string name = item.String("name");
        CheckName(item, "name", name, names);
        names.push_back(name);
    }
    return names;
}

void CBuilder::CheckName(const CJson &at, const char *key, const std::string &name,
                         const std::vector<std::string> &own) {
    if (!IsName(name))
        at.Error(key, "\"" + name + "\" is not a name scripts can use");
    // `own` is the list still being built, because it is not yet stored in m_names. Constants and
    // extension functions pass an empty list, because they are appended to m_names as each one is
    // read.
    for (const std::vector<std::string> *kind : std::initializer_list<const std::vector<std::string> *>{
             &m_names.objects, &m_names.sprites, &m_names.sounds, &m_names.backgrounds, &m_names.paths,
             &m_names.fonts, &m_names.timelines, &m_names.scripts, &m_names.rooms,
             &m_names.extensionFunctions, &m_names.constants, &own})
        if (std::find(kind->begin(), kind->end(), name) != kind->end())
            at.Error(key, "\"" + name + "\" is already the name of another resource");
}

// An absent key returns `none`. Otherwise the result is the name's position in the list; for
// example, "parent": "obj_b" with objects [obj_a, obj_b] gives 1. An unknown name is an error.
int CBuilder::IndexOf(const CJson &at, const char *key, const std::vector<std::string> &names,
                      const char *kind, int none) {
    if (!at.Has(key))
        return none;
    std::string name = at.String(key);
    auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end())
        at.Error(key, std::string("no ") + kind + " named \"" + name + "\"");
    return int(found - names.begin());
}

size_t CBuilder::AddPageImage(const std::string &file, const std::string &owner) {
    std::vector<uint8_t> bytes = ReadBytes(file, owner);
    PageImage page;
    std::string error;
    // The decoder's reason is passed on with the file name.
    if (!Image_ReadPng(bytes, page.image, error))
        Fail(file, "not a PNG image: " + error);
    // TPAG entries store positions and sizes as 16-bit values, so wider or taller images are
    // refused here instead of wrapping in PackPages.
    if (page.image.width > INT16_MAX || page.image.height > INT16_MAX)
        Fail(file, "too large for a texture page");
    return AddPageImage(std::move(page.image), owner + " (" + file + ")");
}

size_t CBuilder::AddPageImage(Image image, const std::string &owner) {
    // The entry index is taken before the placeholder is appended, so the two vectors stay
    // index-aligned: image k belongs to entry k.
    PageImage page{std::move(image), m_pageEntries.size(), owner};
    m_pageEntries.emplace_back(TexturePageFields{});
    m_pageImages.push_back(std::move(page));
    return m_pageImages.back().entry;
}

// Each font reads its TrueType file, rasterises each character range onto its own sheet, and
// stacks the sheets into one image. That image is queued as a single texture page entry, and the
// glyphs' y positions are shifted onto it.
void CBuilder::ReadFonts(const CJson &root) {
    for (const CJson &item : root.List("fonts")) {
        item.Allow({"name", "file", "size", "ranges", "antialias"});
        std::string file = item.String("file");
        std::vector<uint8_t> ttf = ReadBytes(file, item.Field("file"));
        int size = item.Int("size", 12);
        if (size < 1 || size > 512)
            item.Error("size", "must be 1 to 512");
        std::vector<std::pair<int, int>> ranges;
        json_object *list = item.Get("ranges");
        if (list == nullptr) {
            // With no "ranges", the font covers codes 32 to 127.
            ranges.push_back({32, 127});
        } else {
            if (!json_object_is_type(list, json_type_array))
                item.Error("ranges", "expected a list of [first, last]");
            for (size_t i = 0; i < json_object_array_length(list); ++i) {
                json_object *range = json_object_array_get_idx(list, i);
                std::string at = "ranges[" + std::to_string(i) + "]";
                if (!json_object_is_type(range, json_type_array) || json_object_array_length(range) != 2 ||
                    !json_object_is_type(json_object_array_get_idx(range, 0), json_type_int) ||
                    !json_object_is_type(json_object_array_get_idx(range, 1), json_type_int))
                    item.Error(at.c_str(), "expected [first, last]");
                int first = json_object_get_int(json_object_array_get_idx(range, 0));
                int last = json_object_get_int(json_object_array_get_idx(range, 1));
                if (first < 1 || last < first || last > 0xFFFF)
                    item.Error(at.c_str(), "expected 1 <= first <= last <= 65535");
                // Ranges must ascend strictly. [32,127] followed by [128,255] passes, while
                // [32,127] followed by [100,200] fails.
                if (!ranges.empty() && first <= ranges.back().second)
                    item.Error(at.c_str(), "ranges must ascend without overlapping");
                ranges.push_back({first, last});
            }
            if (ranges.empty())
                item.Error("ranges", "expected at least one range");
        }
        // Each range on its own sheet, the sheets stacked into one image: the glyphs of a font
        // share one texture page entry.
        FontFields font;
        font.name = item.String("name");
        font.faceName = fs::path(file).stem().string();
        font.size = size;
        // The font's overall span runs from the first range's start to the last range's end, gaps
        // included.
        font.first = uint16_t(ranges.front().first);
        font.last = ranges.back().second;
        // The stored flag is 0 when "antialias" is true and 1 when it is false. The rasteriser
        // below gets the negated value.
        font.antialias = item.Bool("antialias", true) ? 0 : 1;
        Image image;
        for (const auto &[first, last] : ranges) {
            FontSheet sheet;
            bool done = false;
            // The smallest sheet that holds the range: square-ish sizes by growing area.
            for (int width = 64, height = 32; width <= 4096 && !done; (width == height ? width : height) *= 2)
                done = RasteriseFont(ttf, size, first, last, width, height, !item.Bool("antialias", true),
                                     sheet);
            if (!done)
                Fail(file, "not a TrueType font, or the range " + std::to_string(first) + " to " +
                               std::to_string(last) + " does not fit a sheet of 4096 x 4096");
            // `top` is the height stacked so far. The new sheet is placed below it, and the image
            // widens to the widest sheet.
            int top = image.height;
            image.width = std::max(image.width, sheet.width);
            // The new buffer starts all zero, so the area beside a narrower sheet is fully
            // transparent.
            std::vector<uint8_t> pixels(size_t(image.width) * size_t(top + sheet.height) * 4, 0);
            for (int y = 0; y < top; ++y)
                std::copy_n(&image.pixels[size_t(y) * size_t(image.width) * 4], size_t(image.width) * 4,
                            &pixels[size_t(y) * size_t(image.width) * 4]);
            image.height = top + sheet.height;
            image.pixels = std::move(pixels);
            for (int y = 0; y < sheet.height; ++y)
                for (int x = 0; x < sheet.width; ++x) {
                    uint8_t *to = &image.pixels[(size_t(top + y) * size_t(image.width) + size_t(x)) * 4];
                    // Glyph pixels are white, with the rasteriser's coverage as alpha.
                    to[0] = to[1] = to[2] = 255;
                    to[3] = sheet.alpha[size_t(y) * size_t(sheet.width) + size_t(x)];
                }
            for (FontGlyphFields glyph : sheet.glyphs) {
                // Glyph positions are relative to their own sheet. Adding `top` moves them onto
                // the stacked image; for example, a second range below a 64-row first sheet adds
                // 64.
                glyph.y = int16_t(glyph.y + top);
                font.glyphs.push_back(glyph);
            }
        }
        // The label refers to the TPAG entry that PackPages fills later.
        font.sheet = TexturePageLabel(AddPageImage(std::move(image), "the glyphs of " + item.Path()));
        m_fonts.push_back(font);
    }
    Progress("fonts", m_fonts.size());
}

void CBuilder::ReadWindow(const CJson &window) {
    window.Allow({"width", "height", "fullscreen", "sizeable"});
    // A window defaults to 640x480, and view sizes in rooms default to these values.
    m_header.windowWidth = window.Int("width", 640);
    m_header.windowHeight = window.Int("height", 480);
    if (m_header.windowWidth < 1 || m_header.windowHeight < 1)
        window.Error(nullptr, "the window must be at least 1 x 1");
    // Full screen is both the window's style (header) and the device's mode (options).
    if (window.Bool("fullscreen", false)) {
        m_header.infoFlags |= kInfoFullscreen;
        m_optionWords.words[kOptionFullscreen] = 1;
    }
    if (window.Bool("sizeable", false))
        m_header.infoFlags |= kInfoSizeable;
}

void CBuilder::ReadOptions(const CJson &options) {
    options.Allow({"newAudio", "showCursor", "windowColour", "altEnterFullscreen", "freezeInactive",
                   "abortOnError", "unsetVariableError", "displayMode", "steam", "steamAppId", "roamingSave",
                   "debugger", "constants"});
    std::array<uint32_t, 36> &words = m_optionWords.words;
    // Words no key names keep the values the runner resets them to; nothing reads them.
    words[5] = 100;
    for (size_t word : {16, 17, 18, 19, 20, 23, 29})
        words[word] = 1;
    words[28] = 255;
    // The audio_* system by default; false picks the legacy sound_* one.
    words[kOptionNewAudio] = options.Bool("newAudio", true);
    // The cursor is the window's (header) and the game's at its start (options).
    bool cursor = options.Bool("showCursor", true);
    words[kOptionShowCursor] = cursor;
    if (cursor)
        m_header.infoFlags |= kInfoShowCursor;
    // The word is stored before the range check. On a bad value, the check ends the build before
    // anything is written.
    words[kOptionWindowColour] = uint32_t(options.Int("windowColour", 0));
    if (options.Int("windowColour", 0) < 0 || options.Int("windowColour", 0) > 0xFFFFFF)
        options.Error("windowColour", "expected a colour 0 to 16777215 (0xBBGGRR)");
    words[kOptionAltEnter] = options.Bool("altEnterFullscreen", true);
    words[kOptionFreezeInactive] = options.Bool("freezeInactive", false);
    words[kOptionAbortOnError] = options.Bool("abortOnError", false);
    words[kOptionUnsetVariableError] = options.Bool("unsetVariableError", false);

    if (std::optional<CJson> mode = options.Object("displayMode")) {
        mode->Allow({"depth", "width", "height", "frequency"});
        // Giving "displayMode" at all sets the flag, even as an empty object.
        words[kOptionSetDisplayMode] = 1;
        if (mode->Has("depth")) {
            int depth = mode->Int("depth");
            if (depth != 16 && depth != 32)
                mode->Error("depth", "expected 16 or 32");
            // 16-bit colour depth is stored as 1 and 32-bit as 2.
            words[kOptionColourDepth] = depth == 16 ? 1 : 2;
        }
        if (mode->Has("width") || mode->Has("height")) {
            // Once either size key is given, both are required, because Int(key) without a
            // fallback fails on a missing key.
            std::pair<int, int> size{mode->Int("width"), mode->Int("height")};
            auto found = std::find(kResolutions.begin(), kResolutions.end(), size);
            if (found == kResolutions.end())
                mode->Error("width", "expected 320 x 240, 640 x 480, 800 x 600, 1024 x 768, 1280 x 1024 or "
                                     "1600 x 1200");
            // A size's code is its position plus one; for example, 1024 x 768 becomes 4.
            words[kOptionResolution] = uint32_t(found - kResolutions.begin() + 1);
        }
        if (mode->Has("frequency")) {
            auto found = std::find(kFrequencies.begin(), kFrequencies.end(), mode->Int("frequency"));
            if (found == kFrequencies.end())
                mode->Error("frequency", "expected 60, 70, 85, 100 or 120");
            words[kOptionFrequency] = uint32_t(found - kFrequencies.begin() + 1);
        }
    }

    if (options.Bool("steam", false))
        m_header.infoFlags |= kInfoSteam;
    m_header.steamAppId = options.Int("steamAppId", 0);
    if (options.Bool("roamingSave", false))
        m_header.infoFlags |= kInfoRoamingSave;
    // The debugger is off unless asked for. The header stores the opposite, so the default writes
    // 1.
    m_header.debuggerDisabled = options.Bool("debugger", false) ? 0 : 1;

    if (std::optional<CJson> constants = options.Object("constants")) {
        // Each key is a constant's name and its string is the value. Every name is checked against
        // all resource names and the constants already read, because m_names.constants grows
        // inside the loop.
        json_object_object_foreach(constants->Raw(), key, value) {
            std::string name = key;
            if (!json_object_is_type(value, json_type_string))
                constants->Error(key, "expected a string");
            CheckName(*constants, key, name, {});
            m_names.constants.push_back(name);
            m_optionWords.constants.emplace_back(name, std::string(json_object_get_string(value)));
        }
    }
}

// Reads each package's files and their functions. Function ids count across every package. For
// "code" files, the text of each function is queued for the compile check; init and final names
// are checked after the package's function names are known.
void CBuilder::ReadExtensions(const CJson &root) {
    // Shared by all packages, because every package file is placed beside the asset file under its
    // bare file name.
    std::vector<std::string> bundleNames;
    for (const CJson &item : root.List("extensions")) {
        item.Allow({"name", "files"});
        ExtensionFields package;
        std::string name = item.String("name");
        if (name.empty() || name == kReservedPackage)
            item.Error("name", "\"" + name + "\" cannot name a package");
        package.key = package.name = name;
        std::vector<std::string> functionNames; // of this package, for its init and final names
        for (const CJson &at : item.List("files")) {
            at.Allow({"file", "kind", "init", "final", "functions"});
            std::string file = at.String("file");
            std::vector<uint8_t> bytes = ReadBytes(file, at.Field("file"));
            std::string bundleName = fs::path(file).filename().string();
            // Only the file name is compared, so "a/x.dll" and "b/x.dll" clash even in different
            // packages.
            if (std::find(bundleNames.begin(), bundleNames.end(), bundleName) != bundleNames.end())
                at.Error("file",
                         "another package file is also named \"" + bundleName + "\" beside the asset file");
            bundleNames.push_back(bundleName);

            ExtensionFileFields record;
            record.fileName = bundleName;
            // Without "kind", a ".vtl" file is code and anything else a library. The comparison is
            // case-sensitive.
            std::string kind = at.String("kind", fs::path(file).extension() == ".vtl" ? "code" : "library");
            if (kind == "library")
                record.kind = 1;
            else if (kind == "code")
                record.kind = 2;
            else if (kind == "none")
                record.kind = 4;
            else
                at.Error("kind", "expected \"library\", \"code\" or \"none\"");
            std::vector<CodeSection> sections;
            // Only code files are split. Library and "none" files have no sections to look up.
            if (record.kind == 2)
                sections = SplitSections(std::string(bytes.begin(), bytes.end()));

            for (const CJson &fn : at.List("functions")) {
                fn.Allow({"name", "external", "arguments", "result", "convention"});
                ExtensionFunctionFields function;
                std::string functionName = fn.String("name");
                CheckName(fn, "name", functionName, {});
                function.name = functionName;
                // The id is the function's position in m_names.extensionFunctions, across all
                // packages in manifest order.
                function.id = uint32_t(m_names.extensionFunctions.size());
                // The runner takes an empty external name as the function's own.
                function.externalName = fn.String("external", functionName);
                if (function.externalName->empty())
                    function.externalName = functionName;
                std::string convention = fn.String("convention", "cdecl");
                if (convention != "cdecl" && convention != "stdcall")
                    fn.Error("convention", "expected \"cdecl\" or \"stdcall\"");
                // cdecl is stored as 12 and stdcall as 0.
                function.convention = convention == "cdecl" ? 12 : 0;
                auto type = [&](const char *key, const std::string &text) -> uint32_t {
                    if (text != "real" && text != "string")
                        fn.Error(key, "expected \"real\" or \"string\"");
                    // "string" is stored as 1 and "real" as 2, for the result and for each
                    // argument.
                    return text == "string" ? 1 : 2;
                };
                function.resultType = type("result", fn.String("result", "real"));
                json_object *arguments = fn.Get("arguments");
                if (arguments != nullptr) {
                    if (!json_object_is_type(arguments, json_type_array))
                        fn.Error("arguments", "expected a list of \"real\" and \"string\"");
                    for (size_t i = 0; i < json_object_array_length(arguments); ++i) {
                        json_object *argument = json_object_array_get_idx(arguments, i);
                        std::string key = "arguments[" + std::to_string(i) + "]";
                        if (!json_object_is_type(argument, json_type_string))
                            fn.Error(key.c_str(), "expected \"real\" or \"string\"");
                        function.argTypes.push_back(type(key.c_str(), json_object_get_string(argument)));
                    }
                    if (function.argTypes.size() > kExtensionArgTypes)
                        fn.Error("arguments", "a function takes at most 16");
                }
                if (record.kind == 2) {
                    // A function is looked up by its external name, which defaults to its own
                    // name. So "external": "impl" needs a "#define impl" section.
                    const std::string &wanted = *function.externalName;
                    auto section = std::find_if(sections.begin(), sections.end(),
                                                [&](const CodeSection &c) { return c.name == wanted; });
                    if (section == sections.end())
                        fn.Error(fn.Has("external") ? "external" : "name",
                                 file + " has no section \"#define " + wanted + "\"");
                    // The section's line offset lets problems point at lines of the whole file.
                    // The Error above throws when no section is found, so `section` is valid here.
                    m_code.push_back({file, section->text, section->lineOffset});
                }
                m_names.extensionFunctions.push_back(functionName);
                // Kept index-aligned with extensionFunctions, so the script check knows each
                // function's argument count.
                m_names.extensionArgCounts.push_back(int(function.argTypes.size()));
                functionNames.push_back(functionName);
                record.functions.push_back(function);
            }
            record.initName = at.OptionalString("init");
            record.finalName = at.OptionalString("final");
            // Package file bytes are handed out only when the caller asked for them.
            if (m_options.bundle != nullptr)
                m_options.bundle->push_back({bundleName, std::move(bytes)});
            package.files.push_back(std::move(record));
        }
        // The runner calls a script of that name, else a function of the package.
        std::vector<CJson> files = item.List("files");
        for (size_t f = 0; f < files.size(); ++f)
            for (const char *key : {"init", "final"}) {
                const std::optional<std::string> &called =
                    std::strcmp(key, "init") == 0 ? package.files[f]->initName : package.files[f]->finalName;
                // An init or final name passes if it is any function of this package, in any of
                // its files, or any script. A function of another package does not count.
                if (called && !Contains(functionNames, *called) && !Contains(m_names.scripts, *called))
                    files[f].Error(key,
                                   "no script and no function of this package named \"" + *called + "\"");
            }
        m_extensions.push_back(std::move(package));
    }
    Progress("extensions", m_extensions.size());
}

void CBuilder::ReadScripts(const CJson &root) {
    for (const CJson &item : root.List("scripts")) {
        item.Allow({"name", "file", "native"});
        ScriptFields script;
        script.name = item.String("name");
        ActionFields code = Action(item, "file", "native");
        // Script text gets index 0, and a native entry gets its position among the native entries.
        script.codeIndex = uint32_t(code.codeIndex);
        script.source = code.source;
        m_scripts.push_back(script);
    }
    Progress("scripts", m_scripts.size());
}

void CBuilder::ReadSounds(const CJson &root) {
    for (const CJson &item : root.List("sounds")) {
        item.Allow({"name", "file", "volume", "pan", "preload", "decode"});
        std::string file = item.String("file");
        std::vector<uint8_t> bytes = ReadBytes(file, item.Field("file"));
        std::string extension = fs::path(file).extension().string();
        // The extension is lowercased, so ".WAV" and ".Ogg" are accepted.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        // Compares 4 bytes at an offset, and gives false when the file is too short, so tiny files
        // fail cleanly. A WAV needs "RIFF" at 0 and "WAVE" at 8.
        auto startsWith = [&](const char *tag, size_t at) {
            return bytes.size() >= at + 4 && std::equal(tag, tag + 4, bytes.begin() + std::ptrdiff_t(at));
        };
        SoundFields sound;
        sound.name = item.String("name");
        if (extension == ".wav") {
            if (!startsWith("RIFF", 0) || !startsWith("WAVE", 8))
                Fail(file, "not a WAV file");
            sound.kind = 0;
            sound.type = ".wav";
        } else if (extension == ".ogg") {
            if (!startsWith("OggS", 0))
                Fail(file, "not an Ogg file");
            // Kept compressed and decoded as it plays, unless the project asks for it decoded at load.
            sound.kind = item.Bool("decode", false) ? 103 : 102;
            sound.type = ".ogg";
        } else {
            Fail(file, "a sound must be a .wav or .ogg file");
        }
        // The audio system finds a sound by its file name up to the dot: the sound's own name.
        sound.fileName = *sound.name + *sound.type;
        sound.volume = float(item.Real("volume", 1.0));
        sound.pan = float(item.Real("pan", 0.0));
        sound.preload = item.Bool("preload", true) ? 1 : 0;
        // Each sound owns one audio entry at the same position it has in m_sounds.
        sound.audioIndex = int32_t(m_audio.size());
        m_audio.push_back(std::move(bytes));
        m_sounds.push_back(sound);
    }
    Progress("sounds", m_sounds.size());
}

void CBuilder::ReadSprites(const CJson &root) {
    for (const CJson &item : root.List("sprites")) {
        item.Allow({"name", "frames", "xorigin", "yorigin", "mask", "bbox", "left", "top", "right", "bottom",
                    "smooth", "transparent", "preload"});
        SpriteFields sprite;
        sprite.name = item.String("name");
        json_object *frames = item.Get("frames");
        if (frames == nullptr || !json_object_is_type(frames, json_type_array) ||
            json_object_array_length(frames) == 0)
            item.Error("frames", "expected a list of PNG files");
        // Positions are stored instead of references, because push_back may reallocate
        // m_pageImages while later frames are added.
        std::vector<size_t> images; // in m_pageImages, which grows as frames are added
        for (size_t i = 0; i < json_object_array_length(frames); ++i) {
            json_object *frame = json_object_array_get_idx(frames, i);
            std::string at = "frames[" + std::to_string(i) + "]";
            if (!json_object_is_type(frame, json_type_string))
                item.Error(at.c_str(), "expected a file name");
            std::string file = json_object_get_string(frame);
            size_t entry = AddPageImage(file, item.Field(at.c_str()));
            // back() is the image AddPageImage just queued. The first frame fixes the sprite's
            // size, and every later frame must match it.
            const Image &image = m_pageImages.back().image;
            if (i == 0) {
                sprite.width = image.width;
                sprite.height = image.height;
            } else if (image.width != sprite.width || image.height != sprite.height) {
                Fail(file, "every frame of a sprite has the size of its first (" +
                               std::to_string(sprite.width) + " x " + std::to_string(sprite.height) + ")");
            }
            sprite.frames.push_back(int(entry));
            images.push_back(m_pageImages.size() - 1);
        }
        sprite.xorigin = item.Int("xorigin", 0);
        sprite.yorigin = item.Int("yorigin", 0);
        std::string mask = item.String("mask", "rectangle");
        if (mask != "rectangle" && mask != "precise")
            item.Error("mask", "expected \"rectangle\" or \"precise\"");
        sprite.precise = mask == "precise";
        sprite.smooth = item.Bool("smooth", false);
        sprite.transparent = item.Bool("transparent", true);
        sprite.preload = item.Bool("preload", true);

        // One mask a frame, solid where the frame is not fully transparent; the bounding box is
        // the union of the masks, the whole image, or the manifest's own.
        int left = sprite.width, top = sprite.height, right = -1, bottom = -1;
        for (size_t index : images) {
            const Image *image = &m_pageImages[index].image;
            std::vector<uint8_t> bits(size_t(sprite.width) * size_t(sprite.height), 0);
            for (int y = 0; y < sprite.height; ++y)
                for (int x = 0; x < sprite.width; ++x)
                    if (image->pixels[(size_t(y) * size_t(sprite.width) + size_t(x)) * 4 + 3] != 0) {
                        bits[size_t(y) * size_t(sprite.width) + size_t(x)] = 1;
                        left = std::min(left, x);
                        top = std::min(top, y);
                        right = std::max(right, x);
                        bottom = std::max(bottom, y);
                    }
            sprite.masks.push_back(std::move(bits));
        }
        std::string bbox = item.String("bbox", "automatic");
        if (bbox == "automatic") {
            sprite.bboxMode = 0;
            if (right < 0) { // fully transparent: a box of the origin pixel
                // The origin is clamped into the image. For a 32x32 sprite with origin (40, -5),
                // the box is the single pixel (31, 0).
                left = right = std::clamp(sprite.xorigin, 0, sprite.width - 1);
                top = bottom = std::clamp(sprite.yorigin, 0, sprite.height - 1);
            }
        } else if (bbox == "full") {
            sprite.bboxMode = 1;
            left = top = 0;
            right = sprite.width - 1;
            bottom = sprite.height - 1;
        } else if (bbox == "manual") {
            sprite.bboxMode = 2;
            left = item.Int("left");
            top = item.Int("top");
            right = item.Int("right");
            bottom = item.Int("bottom");
            // Only the order of the sides is checked, not whether they lie inside the image.
            if (left > right || top > bottom)
                item.Error("bbox", "left must not pass right, nor top bottom");
        } else {
            item.Error("bbox", "expected \"automatic\", \"full\" or \"manual\"");
        }
        // Side keys are rejected unless the box is manual, so a project never names sides that
        // would be ignored.
        if (bbox != "manual")
            for (const char *key : {"left", "top", "right", "bottom"})
                if (item.Has(key))
                    item.Error(key, "only a manual bounding box names its sides");
        sprite.left = left;
        sprite.top = top;
        sprite.right = right;
        sprite.bottom = bottom;
        m_sprites.push_back(sprite);
    }
    Progress("sprites", m_sprites.size());
}

void CBuilder::ReadBackgrounds(const CJson &root) {
    for (const CJson &item : root.List("backgrounds")) {
        item.Allow({"name", "file", "transparent", "smooth", "preload"});
        BackgroundFields background;
        background.name = item.String("name");
        background.transparent = item.Bool("transparent", false);
        background.smooth = item.Bool("smooth", false);
        background.preload = item.Bool("preload", true);
        background.page = TexturePageLabel(AddPageImage(item.String("file"), item.Field("file")));
        m_backgrounds.push_back(background);
    }
    Progress("backgrounds", m_backgrounds.size());
}

void CBuilder::ReadPaths(const CJson &root) {
    for (const CJson &item : root.List("paths")) {
        item.Allow({"name", "smooth", "closed", "precision", "points"});
        PathFields path;
        path.name = item.String("name");
        path.kind = item.Bool("smooth", false) ? 1 : 0;
        path.closed = item.Bool("closed", true);
        // The value is stored before its range is checked. An error ends the build, so an
        // out-of-range value is never written.
        path.precision = uint32_t(item.Int("precision", 4));
        if (item.Int("precision", 4) < 1 || item.Int("precision", 4) > 8)
            item.Error("precision", "must be 1 to 8");
        json_object *points = item.Get("points");
        // "points" is required, but an empty list passes and gives a path with no points.
        if (points == nullptr || !json_object_is_type(points, json_type_array))
            item.Error("points", "expected a list of [x, y, speed]");
        for (size_t i = 0; i < json_object_array_length(points); ++i) {
            json_object *point = json_object_array_get_idx(points, i);
            std::string at = "points[" + std::to_string(i) + "]";
            if (!json_object_is_type(point, json_type_array) || json_object_array_length(point) != 3)
                item.Error(at.c_str(), "expected [x, y, speed]");
            std::array<float, 3> xyz{};
            for (size_t k = 0; k < 3; ++k) {
                json_object *number = json_object_array_get_idx(point, k);
                if (!json_object_is_type(number, json_type_int) &&
                    !json_object_is_type(number, json_type_double))
                    item.Error(at.c_str(), "expected [x, y, speed]");
                xyz[k] = float(json_object_get_double(number));
            }
            path.points.push_back(xyz);
        }
        m_paths.push_back(path);
    }
    Progress("paths", m_paths.size());
}

void CBuilder::ReadShaders(const CJson &root) {
    for (const CJson &item : root.List("shaders")) {
        item.Allow({"name", "vertex", "fragment"});
        std::string vertex = ReadText(item.String("vertex"), item.Field("vertex"));
        std::string fragment = ReadText(item.String("fragment"), item.Field("fragment"));
        // GlslShader builds the shader record from its name and both source texts.
        m_shaders.push_back(GlslShader(item.String("name"), vertex, fragment));
    }
    Progress("shaders", m_shaders.size());
}

void CBuilder::ReadTimeLines(const CJson &root) {
    for (const CJson &item : root.List("timelines")) {
        item.Allow({"name", "moments"});
        TimeLineFields timeline;
        timeline.name = item.String("name");
        for (const CJson &moment : item.List("moments")) {
            moment.Allow({"step", "file"});
            int step = moment.Int("step");
            if (step < 0)
                moment.Error("step", "must not be negative");
            // Each moment holds exactly one action, and it must be script text; moments have no
            // native form.
            timeline.moments.push_back(MomentFields{uint32_t(step), {ActionFields{0, Code(moment, "file")}}});
        }
        // Moments run in step order, whatever order the manifest lists them in.
        std::stable_sort(timeline.moments.begin(), timeline.moments.end(),
                         [](const MomentFields &a, const MomentFields &b) { return a.step < b.step; });
        m_timelines.push_back(timeline);
    }
    Progress("timelines", m_timelines.size());
}

void CBuilder::ReadObjects(const CJson &root) {
    for (const CJson &item : root.List("objects")) {
        item.Allow({"name", "sprite", "visible", "solid", "depth", "persistent", "parent", "mask", "physics",
                    "events"});
        ObjectFields object;
        object.name = item.String("name");
        // An absent sprite is -1, which is stored unsigned as 4294967295.
        object.sprite = uint32_t(IndexOf(item, "sprite", m_names.sprites, "sprite", -1));
        object.visible = item.Bool("visible", true);
        object.solid = item.Bool("solid", false);
        object.depth = item.Int("depth", 0);
        object.persistent = item.Bool("persistent", false);
        // An absent parent is -100, the value this format uses for "no parent". An absent mask is
        // -1.
        object.parent = IndexOf(item, "parent", m_names.objects, "object", -100);
        object.mask = IndexOf(item, "mask", m_names.sprites, "sprite", -1);
        // Objects are pushed in manifest order, the same order as m_names.objects, so
        // m_objects.size() is this object's own index.
        if (object.parent == int(m_objects.size()))
            item.Error("parent", "an object cannot be its own parent");
        if (std::optional<CJson> physics = item.Object("physics"))
            ReadObjectPhysics(*physics, object);
        for (const CJson &event : item.List("events")) {
            event.Allow({"type", "number", "object", "file", "native"});
            std::string type = event.String("type");
            auto found = std::find_if(kEventTypes.begin(), kEventTypes.end(),
                                      [&](const char *name) { return type == name; });
            if (found == kEventTypes.end())
                event.Error("type", "unknown event type \"" + type + "\"");
            // The event type is its position in kEventTypes; for example, "draw" is 8.
            int kind = int(found - kEventTypes.begin());
            int number = event.Int("number", 0);
            // A collision event's number is the other object's index. An absent "object" gives -1,
            // which the next check reports as "missing".
            if (kind == kCollisionEvent)
                number = IndexOf(event, "object", m_names.objects, "object", -1);
            else if (event.Has("object"))
                event.Error("object", "only collision events name an object");
            if (number < 0)
                event.Error(kind == kCollisionEvent ? "object" : "number",
                            kind == kCollisionEvent ? "missing" : "must not be negative");
            std::vector<EventFields> &list = object.events[size_t(kind)];
            // Each (type, number) pair may appear once per object, matching across file and native
            // actions alike.
            for (const EventFields &other : list)
                if (other.number == uint32_t(number))
                    event.Error(nullptr, "the object already has this event");
            list.push_back(EventFields{uint32_t(number), {Action(event, "file", "native")}});
        }
        // Events are sorted by number within each type. Manifest order does not matter, because
        // duplicates were refused above.
        for (std::vector<EventFields> &list : object.events)
            std::stable_sort(list.begin(), list.end(),
                             [](const EventFields &a, const EventFields &b) { return a.number < b.number; });
        m_objects.push_back(object);
    }
    Progress("objects", m_objects.size());
}

void CBuilder::ReadObjectPhysics(const CJson &physics, ObjectFields &object) {
    physics.Allow({"shape", "radius", "points", "density", "restitution", "friction", "linearDamping",
                   "angularDamping", "group", "sensor", "awake", "kinematic"});
    object.usesPhysics = true;
    std::string shape = physics.String("shape", "box");
    if (shape == "circle") {
        // The body reads a circle's radius from the x of its second point.
        object.shape = 0;
        double radius = physics.Real("radius", 0);
        // Zero and negative radii are refused, as is a missing one, since the fallback is 0.
        if (!(radius > 0))
            physics.Error("radius", "a circle needs a radius above 0");
        // For example, a radius of 16 gives the points (0, 0) and (16, 0).
        object.points = {{0.0f, 0.0f}, {float(radius), 0.0f}};
        if (physics.Has("points"))
            physics.Error("points", "a circle has a radius, not points");
    } else if (shape == "box" || shape == "polygon") {
        object.shape = shape == "box" ? 1 : 2;
        if (physics.Has("radius"))
            physics.Error("radius", "only a circle has a radius");
        json_object *points = physics.Get("points");
        if (points == nullptr || !json_object_is_type(points, json_type_array))
            physics.Error("points", "expected a list of [x, y]");
        size_t count = json_object_array_length(points);
        // A polygon of the physics library has 3 to 8 corners.
        if (shape == "box" ? count != 4 : count < 3 || count > 8)
            physics.Error("points", shape == "box" ? "a box has 4 points" : "a polygon has 3 to 8 points");
        for (size_t i = 0; i < count; ++i) {
            json_object *point = json_object_array_get_idx(points, i);
            std::string at = "points[" + std::to_string(i) + "]";
            if (!json_object_is_type(point, json_type_array) || json_object_array_length(point) != 2)
                physics.Error(at.c_str(), "expected [x, y]");
            std::array<float, 2> xy{};
            for (size_t k = 0; k < 2; ++k) {
                json_object *number = json_object_array_get_idx(point, k);
                if (!json_object_is_type(number, json_type_int) &&
                    !json_object_is_type(number, json_type_double))
                    physics.Error(at.c_str(), "expected [x, y]");
                xy[k] = float(json_object_get_double(number));
            }
            object.points.emplace_back(xy[0], xy[1]);
        }
    } else {
        physics.Error("shape", "expected \"circle\", \"box\" or \"polygon\"");
    }
    object.density = float(physics.Real("density", 0.5));
    object.restitution = float(physics.Real("restitution", 0.1));
    object.friction = float(physics.Real("friction", 0.2));
    object.linearDamping = float(physics.Real("linearDamping", 0.1));
    object.angularDamping = float(physics.Real("angularDamping", 0.1));
    int group = physics.Int("group", 0);
    // The group must fit in 16 bits: -32768 to 32767.
    if (group < INT16_MIN || group > INT16_MAX)
        physics.Error("group", "must be -32768 to 32767");
    object.collisionGroup = group;
    object.sensor = physics.Bool("sensor", false);
    object.awake = physics.Bool("awake", true);
    object.kinematic = physics.Bool("kinematic", false);
}

void CBuilder::ReadRooms(const CJson &root) {
    // Both counters run across rooms. Two instances in the first room take 100001 and 100002, and
    // the next room's first instance is 100003.
    int32_t instanceId = kFirstInstanceId, tileId = kFirstTileId;
    for (const CJson &item : root.List("rooms")) {
        item.Allow({"name", "caption", "width", "height", "speed", "persistent", "colour", "showColour",
                    "clearDisplay", "creationCode", "creationNative", "physics", "views", "backgrounds",
                    "tiles", "instances"});
        RoomFields room;
        room.name = item.String("name");
        room.caption = item.String("caption", "");
        room.width = item.Int("width", 640);
        room.height = item.Int("height", 480);
        room.speed = item.Int("speed", 30);
        if (room.width < 1 || room.height < 1)
            item.Error(room.width < 1 ? "width" : "height", "must be at least 1");
        if (room.speed < 1)
            item.Error("speed", "must be at least 1");
        room.persistent = item.Bool("persistent", false);
        room.colour = uint32_t(item.Int("colour", 0xC0C0C0));
        room.showColour = item.Bool("showColour", true);
        if (item.Bool("clearDisplay", false))
            room.flags |= kRoomClearDisplay;
        // This stays the marker until Build knows whether the build is native. An instance uses
        // the same marker.
        room.codeIndex = kNoCode;
        if (item.Has("creationCode") || item.Has("creationNative")) {
            // Giving either key goes through Action, which rejects both keys together and reads
            // the one given.
            ActionFields code = Action(item, "creationCode", "creationNative");
            room.codeIndex = code.codeIndex;
            room.source = code.source;
        }
        if (std::optional<CJson> physics = item.Object("physics")) {
            physics->Allow({"gravityX", "gravityY", "pixelsToMetres"});
            room.physics = true;
            // The runner keeps whole numbers of gravity only.
            for (const char *key : {"gravityX", "gravityY"}) {
                // Gravity defaults to 0 across and 10 down. 9.8 is refused because it has a
                // fraction, and values beyond a million are refused as well.
                double gravity = physics->Real(key, std::strcmp(key, "gravityY") == 0 ? 10 : 0);
                if (gravity != std::trunc(gravity) || std::abs(gravity) > 1e6)
                    physics->Error(key, "must be a whole number (metres per second squared)");
                (std::strcmp(key, "gravityX") == 0 ? room.gravityX : room.gravityY) = float(gravity);
            }
            double scale = physics->Real("pixelsToMetres", 0.1);
            if (!(scale > 0) || scale > 1e6)
                physics->Error("pixelsToMetres", "must be above 0");
            room.pixelsToMetres = float(scale);
            // The physics world covers exactly the room, from (0, 0) to its width and height.
            room.worldBounds = {0, 0, room.width, room.height};
        }

        std::vector<CJson> backgrounds = item.List("backgrounds");
        if (backgrounds.size() > size_t(kRoomSlots))
            item.Error("backgrounds", "a room has at most 8");
        for (size_t i = 0; i < backgrounds.size(); ++i) {
            const CJson &at = backgrounds[i];
            at.Allow({"background", "visible", "foreground", "x", "y", "htiled", "vtiled", "hspeed", "vspeed",
                      "stretch"});
            // List entry i fills slot i. Slots past the list keep the defaults of RoomFields.
            RoomBackgroundFields &b = room.backgrounds[i];
            b.index = IndexOf(at, "background", m_names.backgrounds, "background", -1);
            b.visible = at.Bool("visible", true);
            b.foreground = at.Bool("foreground", false);
            b.x = at.Int("x", 0);
            b.y = at.Int("y", 0);
            b.htiled = at.Bool("htiled", true);
            b.vtiled = at.Bool("vtiled", true);
            b.hspeed = at.Int("hspeed", 0);
            b.vspeed = at.Int("vspeed", 0);
            b.stretch = at.Bool("stretch", false);
        }

        std::vector<CJson> views = item.List("views");
        if (views.size() > size_t(kRoomSlots))
            item.Error("views", "a room has at most 8");
        for (size_t i = 0; i < views.size(); ++i) {
            const CJson &at = views[i];
            at.Allow({"visible", "x", "y", "width", "height", "portX", "portY", "portWidth", "portHeight",
                      "hborder", "vborder", "hspeed", "vspeed", "follow"});
            RoomViewFields &v = room.views[i];
            v.enabled = at.Bool("visible", true);
            v.xview = at.Int("x", 0);
            v.yview = at.Int("y", 0);
            // A view defaults to the window size, and its port defaults to the view's own size. So
            // a view given only "width": 320 gets a 320-wide port.
            v.wview = at.Int("width", m_header.windowWidth);
            v.hview = at.Int("height", m_header.windowHeight);
            v.xport = at.Int("portX", 0);
            v.yport = at.Int("portY", 0);
            v.wport = at.Int("portWidth", v.wview);
            v.hport = at.Int("portHeight", v.hview);
            v.hborder = at.Int("hborder", 32);
            v.vborder = at.Int("vborder", 32);
            v.hspeed = at.Int("hspeed", -1);
            v.vspeed = at.Int("vspeed", -1);
            v.objectFollowed = IndexOf(at, "follow", m_names.objects, "object", -1);
        }
        if (!views.empty())
            room.flags |= 1; // views enabled

        for (const CJson &at : item.List("tiles")) {
            at.Allow({"background", "x", "y", "left", "top", "width", "height", "depth", "xscale", "yscale",
                      "colour"});
            RoomTileFields tile;
            tile.background = IndexOf(at, "background", m_names.backgrounds, "background", -1);
            // A tile must name a background. IndexOf's -1 for an absent key is turned into a
            // "missing" error here.
            if (tile.background < 0)
                at.Error("background", "missing");
            tile.x = at.Int("x", 0);
            tile.y = at.Int("y", 0);
            tile.left = at.Int("left", 0);
            tile.top = at.Int("top", 0);
            tile.width = at.Int("width", 16);
            tile.height = at.Int("height", 16);
            tile.depth = at.Int("depth", 1000000);
            tile.xscale = float(at.Real("xscale", 1));
            tile.yscale = float(at.Real("yscale", 1));
            // The top byte is forced to 0xFF, so 0x00FF00 becomes 0xFF00FF00. A colour value can
            // only set the low three bytes.
            tile.colour = uint32_t(at.Int("colour", int(0xFFFFFF))) | 0xFF000000u;
            tile.id = tileId++;
            room.tiles.push_back(tile);
        }

        for (const CJson &at : item.List("instances")) {
            at.Allow({"object", "x", "y", "creationCode", "creationNative", "xscale", "yscale", "colour",
                      "rotation"});
            RoomInstanceFields instance;
            instance.objectIndex = IndexOf(at, "object", m_names.objects, "object", -1);
            if (instance.objectIndex < 0)
                at.Error("object", "missing");
            instance.x = at.Int("x", 0);
            instance.y = at.Int("y", 0);
            instance.codeIndex = kNoCode;
            if (at.Has("creationCode") || at.Has("creationNative")) {
                ActionFields code = Action(at, "creationCode", "creationNative");
                instance.codeIndex = code.codeIndex;
                instance.source = code.source;
            }
            instance.xscale = float(at.Real("xscale", 1));
            instance.yscale = float(at.Real("yscale", 1));
            // As for tiles, the alpha byte is set in full whatever colour is given.
            instance.colour = uint32_t(at.Int("colour", int(0xFFFFFF))) | 0xFF000000u;
            instance.rotation = float(at.Real("rotation", 0));
            instance.id = instanceId++;
            room.instances.push_back(instance);
        }
        m_rooms.push_back(room);
    }
    // The last ids are one below the next free ones. With no instances at all, this gives 100000,
    // one below the first id.
    m_header.lastInstanceId = uint32_t(instanceId - 1);
    m_header.lastTileId = uint32_t(tileId - 1);
    Progress("rooms", m_rooms.size());
}

void CBuilder::CheckCode() {
    // The check is set up with every resource name, function and constant, and with the builtins
    // of kFormatLevel. Steam builtins are added only when the Steam flag is set.
    ScriptCheck_Begin(m_names, BuiltinSetting{kFormatLevel, (m_header.infoFlags & kInfoSteam) != 0});
    std::vector<Diagnostic> problems;
    // Every text is compiled, and the problems are gathered instead of stopping at the first. The
    // build then fails once with all of them.
    for (const CodeText &code : m_code) {
        std::optional<ScriptProblem> problem = ScriptCheck_Compile(code.text, code.file);
        if (problem)
            problems.push_back(
                {code.file, problem->line + code.lineOffset, problem->column, problem->message});
    }
    if (!problems.empty())
        throw BuildFailed(std::move(problems));
    Progress("compiled", m_code.size());
}

// The order is: scripts, then timeline moments, then object events by object, type and number,
// then each room's text followed by its instances. Only the first action of a list is taken, and
// native actions add nothing because they have no source.
std::vector<const std::string *> CBuilder::LoadedCode() const {
    std::vector<const std::string *> code;
    for (const std::optional<ScriptFields> &script : m_scripts)
        if (script && script->source)
            code.push_back(&*script->source);
    auto action = [&](const std::vector<ActionFields> &actions) {
        if (!actions.empty() && actions.front().source)
            code.push_back(&*actions.front().source);
    };
    for (const std::optional<TimeLineFields> &timeline : m_timelines)
        if (timeline)
            for (const MomentFields &moment : timeline->moments)
                action(moment.actions);
    for (const std::optional<ObjectFields> &object : m_objects)
        if (object)
            for (const std::vector<EventFields> &events : object->events)
                for (const EventFields &event : events)
                    action(event.actions);
    // A room's creation code is compiled when it has text; an instance's when it has any.
    for (const std::optional<RoomFields> &room : m_rooms) {
        if (!room)
            continue;
        // An empty room text is skipped, while an instance's text counts even when empty. The
        // order must match the runner's numbering, or the debug entries pair with the wrong code.
        if (room->source && !room->source->empty())
            code.push_back(&*room->source);
        for (const RoomInstanceFields &instance : room->instances)
            if (instance.source)
                code.push_back(&*instance.source);
    }
    return code;
}

std::vector<uint8_t> CBuilder::DebugCompanion() const {
    std::vector<DebugEntryFields> entries;
    for (const std::string *text : LoadedCode())
        entries.push_back({ScriptCheck_LineTable(*text, "companion"), *text});
    CAssetFile file;
    WriteDebugCompanion(file, entries);
    return file.Build();
}

// The rects are index-aligned with m_pageImages. Packer_Pack's result is not used; an image it
// could not place keeps page -1 and is reported below instead.
void CBuilder::PackPages(int pageSize) {
    std::vector<PackRect> rects;
    for (const PageImage &page : m_pageImages)
        rects.push_back({page.image.width, page.image.height});
    std::vector<PackedPage> pages;
    Packer_Pack(rects, pageSize, kPagePadding, pages);
    std::vector<Image> textures(pages.size());
    for (size_t p = 0; p < pages.size(); ++p) {
        textures[p].width = pages[p].width;
        textures[p].height = pages[p].height;
        // Each texture is zero-filled at the packed page's size, so padding and unused areas are
        // transparent.
        textures[p].pixels.assign(size_t(pages[p].width) * size_t(pages[p].height) * 4, 0);
    }
    for (size_t i = 0; i < rects.size(); ++i) {
        const Image &image = m_pageImages[i].image;
        if (rects[i].page < 0)
            Fail(kManifest, m_pageImages[i].owner + ": an image of " + std::to_string(image.width) + " x " +
                                std::to_string(image.height) + " does not fit a texture page of " +
                                std::to_string(pageSize) + " (see texturePageSize)");
        // The whole image is copied to its packed place, and the padding stays transparent.
        Image_Blit(image, 0, 0, image.width, image.height, textures[size_t(rects[i].page)], rects[i].x,
                   rects[i].y);
        // The entry is found through the image's stored index. Source, target and bounding sizes
        // are all the full image, with no trimming.
        TexturePageFields &entry = *m_pageEntries[m_pageImages[i].entry];
        entry.sourceX = int16_t(rects[i].x);
        entry.sourceY = int16_t(rects[i].y);
        entry.sourceWidth = entry.targetWidth = entry.boundingWidth = int16_t(image.width);
        entry.sourceHeight = entry.targetHeight = entry.boundingHeight = int16_t(image.height);
        // The page number becomes the entry's texture index, matching the order of m_textures.
        entry.texture = int16_t(rects[i].page);
    }
    for (const Image &texture : textures)
        m_textures.push_back(Image_WritePng(texture));
    Progress("texture pages", m_textures.size());
}

// The order matters. All names are read first, then options (constants) and extensions
// (functions), then the resources that refer to them. Next come the code-kind resolution and the
// compile check, then packing, once every image is queued. The chunks are written last.
std::vector<uint8_t> CBuilder::Build() {
    CJson root = ReadManifest();
    root.Allow({"name", "window", "options", "texturePageSize", "extensions", "scripts", "sounds", "sprites",
                "backgrounds", "paths", "shaders", "fonts", "timelines", "objects", "rooms"});
    Progress("manifest", 1);
    m_header.gameName = m_header.displayName = root.String("name", "Game");
    if (std::optional<CJson> window = root.Object("window"))
        ReadWindow(*window);
    int pageSize = root.Int("texturePageSize", 2048);
    // A power of two has one bit set, so pageSize & (pageSize - 1) is 0. For example, 2048 & 2047
    // is 0, while 3000 & 2999 is not.
    if (pageSize < 64 || pageSize > 16384 || (pageSize & (pageSize - 1)) != 0)
        root.Error("texturePageSize", "must be a power of two from 64 to 16384");

    // Every name first: any resource may name any other, and scripts see them all.
    m_names.scripts = Names(root, "scripts");
    m_names.sprites = Names(root, "sprites");
    m_names.sounds = Names(root, "sounds");
    m_names.backgrounds = Names(root, "backgrounds");
    m_names.fonts = Names(root, "fonts");
    m_names.paths = Names(root, "paths");
    m_names.timelines = Names(root, "timelines");
    m_names.objects = Names(root, "objects");
    m_names.rooms = Names(root, "rooms");
    // Shaders are not constants of the script language, but they still need distinct names.
    Names(root, "shaders");
    // An absent "options" uses the empty object with the path "options", so defaults still apply
    // and messages read "options.x".
    ReadOptions(root.Object("options").value_or(CJson(m_empty.get(), "options")));
    // This runs after options, so function names are checked against constants. It runs after
    // Names, so init and final can name scripts.
    ReadExtensions(root);

    ReadScripts(root);
    ReadSounds(root);
    ReadSprites(root);
    ReadBackgrounds(root);
    ReadFonts(root);
    ReadPaths(root);
    ReadShaders(root);
    ReadTimeLines(root);
    ReadObjects(root);
    ReadRooms(root);
    if (m_rooms.empty())
        Fail(kManifest, "rooms: a game needs at least one room");
    CheckCodeKinds();
    if (!m_native.empty())
        Progress("native entries", m_native.size());
    // No creation code is the null text reference in a source build and the code index -1 in a
    // native one.
    const int32_t none = m_native.empty() ? 0 : -1;
    for (std::optional<RoomFields> &room : m_rooms) {
        // Every room and instance that gave no creation code still holds kNoCode from ReadRooms
        // and gets `none` here.
        if (room->codeIndex == kNoCode)
            room->codeIndex = none;
        for (RoomInstanceFields &instance : room->instances)
            if (instance.codeIndex == kNoCode)
                instance.codeIndex = none;
    }
    // This runs after every Read method, so m_code holds every text to compile.
    CheckCode();
    // The debug companion is made only when the caller asked for one, the build has no native code
    // and the manifest enabled the debugger.
    if (m_options.debugCompanion != nullptr && m_native.empty() && m_header.debuggerDisabled == 0)
        *m_options.debugCompanion = DebugCompanion();
    PackPages(pageSize);

    for (size_t i = 0; i < m_rooms.size(); ++i)
        m_header.roomOrder.push_back(int32_t(i));
    CAssetFile file;
    WriteHeader(file.Chunk("GEN8"), m_header);
    WriteOptions(file.Chunk("OPTN"), m_optionWords);
    // EXTN is written only when the manifest lists packages. Every other chunk here is written
    // even when its list is empty.
    if (!m_extensions.empty())
        WriteExtensions(file.Chunk("EXTN"), m_extensions);
    WriteSounds(file.Chunk("SOND"), m_sounds);
    WriteAudio(file.Chunk("AUDO"), m_audio);
    WriteSprites(file.Chunk("SPRT"), m_sprites);
    WriteBackgrounds(file.Chunk("BGND"), m_backgrounds);
    WritePaths(file.Chunk("PATH"), m_paths);
    WriteScripts(file.Chunk("SCPT"), m_scripts);
    WriteShaders(file.Chunk("SHDR"), m_shaders);
    WriteFonts(file.Chunk("FONT"), m_fonts);
    WriteTimeLines(file.Chunk("TMLN"), m_timelines);
    WriteObjects(file.Chunk("OBJT"), m_header.dataVersion, m_objects);
    WriteRooms(file.Chunk("ROOM"), m_header.dataVersion, m_rooms);
    WriteTexturePages(file.Chunk("TPAG"), m_pageEntries);
    WriteTextures(file.Chunk("TXTR"), m_textures);
    if (!m_native.empty()) {
        // The native entries by code index, each with no bytecode: the runner checks the names
        // against its compiled code.
        std::vector<CodeFields> entries;
        // Written in code index order, the same numbering Native gave each entry.
        for (const std::string &name : m_native)
            entries.push_back({name, {}});
        WriteCode(file, entries);
    }
    std::vector<uint8_t> bytes = file.Build();
    Progress("written bytes", bytes.size());
    return bytes;
}

} // namespace

// Each call builds with a fresh builder, so no state carries over between builds.
std::vector<uint8_t> Project_Build(const std::string &folder, const BuildOptions &options) {
    return CBuilder(folder, options).Build();
}

} // namespace assetc
