// Writes the seed corpus of fuzz_json_decode into the folder given: the forms json_decode
// tells apart (objects, arrays, bare text, both wrappings failing) and json-c's edges.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char **argv) {
    if (argc < 2)
        return 2;
    // Among the edges: 1e400 does not fit in a double, and 18446744073709551616 is one more than
    // the largest 64-bit unsigned value. Nesting goes 31 and 40 levels deep, and one string is
    // 70000 characters long.
    std::vector<std::string> seeds = {
        "{}",
        "{ \"a\": 1, \"b\": 2.5e-3, \"c\": -0.0, \"d\": 1e400, \"e\": 18446744073709551616 }",
        "{ \"t\": true, \"f\": false, \"n\": null, \"s\": \"caf\\u00e9 \\ud83d\\ude00 \\/ \\\" \\\\\" }",
        "{ \"m\": { \"l\": [ 1, [ 2, { \"x\": [] } ], \"s\" ] } }",
        "[1, 2, 3]",
        "  [ {\"a\": [null]} ]  ",
        "hello",
        "  text with spaces\t",
        "",
        "{abc}",
        "[1,2",
        "[1,2]]",
        "say \"hi\"",
        "back\\",
        "{\"a\": \"\\q\"}",
        "{'single': 'quotes'}",
        "{\"a\": NaN, \"b\": Infinity, \"c\": -Infinity}",
        "{\"dup\": 1, \"dup\": 2}",
        "{\"a\" 1}",
        "{\"k\": \"\\u0000\"}",
        std::string(31, '[') + std::string(31, ']'),
        std::string(40, '{') + std::string(40, '}'),
        "{\"long\": \"" + std::string(70000, 'x') + "\"}",
    };
    std::filesystem::path folder(argv[1]);
    // The folder is created if it is missing, so it may also be a new path.
    std::filesystem::create_directories(folder);
    // Files are named by their position in the list, from seed_0 to seed_22, so reordering the
    // list renames them.
    for (size_t i = 0; i < seeds.size(); ++i)
        std::ofstream(folder / ("seed_" + std::to_string(i)), std::ios::binary) << seeds[i];
    return 0;
}
