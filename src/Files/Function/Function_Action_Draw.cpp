// The test actions, score, lives and health with their drawing, the drawing actions, and the
// actions that run a script or the parent's event.
#include "Files/Background/Background_Main.h"
#include "Files/Base/Random.h"
#include "Files/Base/String.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorServices.h"
#include "Files/Function/Function_Action_Builtins.h"
#include "Files/Function/Function_Dialog.h"
#include "Files/Function/Function_HighScore.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Motion/Motion_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Event_Dispatch.h"
#include "Files/Run/IO_Main.h"
#include "Files/Run/Variable_BuiltIn.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

using namespace action_args;

namespace {

// The other-event numbers that F_ActionSetLife and F_ActionSetHealth raise for every instance.
constexpr int kEventNoMoreLives = 6;
constexpr int kEventNoMoreHealth = 9;
// Passed as the blend colour to every sprite and background draw in this file.
constexpr uint32_t kWhite = 0xFFFFFF;
// Captioned and Action_VariableText cut longer texts to this many bytes.
constexpr size_t kTextLimit = 1023; // the characters a drawn text may take

// Operation 1 smaller than, 2 larger than, anything else equal.
bool Compare(double value, double against, int operation) {
    // Any operation other than 1 or 2, including 0 and negative values, tests for equality.
    switch (operation) {
    case 1:
        return value < against;
    case 2:
        return value > against;
    default:
        return value == against;
    }
}

void ClearInput() {
    Error_Services().ClearInput();
}

// Draws a text at (x, y) with the default separation and width.
void DrawAt(CInstance *self, const ScriptValue &x, const ScriptValue &y, const std::string &text) {
    Draw_Text(PositionX(self, x), PositionY(self, y), text.c_str(), -1, -1);
}

// What draw_text shows of a value: a string as it is, a real as a number.
std::string TextOf(const ScriptValue &v) {
    // A string is returned whole. Unlike Captioned, this path applies no 1023-byte cut.
    if (ScriptValue_Kind(v) == kKindString)
        return ScriptValue_Chars(v);
    char text[64];
    // The value is narrowed to single precision first. For example, 3.0 prints "3", 2.5 rounds to
    // 2 and so prints "2.50", and 0.1 prints "0.10".
    double single = float(v.real);
    int32_t whole = Real_RoundInt32(single);
    // A single's largest value has 39 digits, so the fixed form with two decimals fits the 64-byte
    // buffer.
    auto done = double(whole) == single
                    ? std::to_chars(text, text + sizeof text, whole)
                    : std::to_chars(text, text + sizeof text, single, std::chars_format::fixed, 2);
    return std::string(text, done.ptr);
}

// The caption (empty unless a string) followed by the number, at most 1023 characters.
std::string Captioned(const ScriptValue &caption, int32_t value) {
    // A real caption counts as empty. For example, caption "Score: " with 120 gives "Score: 120".
    std::string text = ScriptValue_Kind(caption) == kKindString ? ScriptValue_Chars(caption) : "";
    text += std::to_string(value);
    if (text.size() > kTextLimit)
        text.resize(kTextLimit);
    return text;
}

} // namespace

// --- tests

void F_ActionIfEmpty(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *args) {
    // The positions are computed before the null check. Without an instance, PositionX and
    // PositionY take the arguments as absolute.
    float x = PositionX(self, args[0]), y = PositionY(self, args[1]);
    // With no calling instance, the test answers true.
    if (self == nullptr)
        return Answer(result, true);
    // The third argument chooses between Instance_PlaceEmpty, when nonzero after rounding, and
    // Instance_Place_Free.
    Answer(result, Rounded(args[2]) != 0 ? Instance_PlaceEmpty(self, x, y) : Instance_Place_Free(self, x, y));
}

void F_ActionIfCollision(ScriptValue &result, CInstance *self, CInstance *other, int argc,
                         ScriptValue *args) {
    // This reuses the empty test and inverts its answer, so with no instance the collision test
    // answers false.
    F_ActionIfEmpty(result, self, other, argc, args);
    Answer(result, result.real == 0);
}

void F_ActionIfObject(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *args) {
    // args[0] is the object and args[1..2] the position. A null instance answers false.
    Answer(result,
           self != nullptr && Instance_PlaceMeeting(self, PositionX(self, args[1]), PositionY(self, args[2]),
                                                    Rounded(args[0])) != nullptr);
}

void F_ActionIfNumber(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Answer(result, Compare(Instance_Number(Rounded(args[0])), args[1].real, Rounded(args[2])));
}

void F_ActionIfDice(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // A die of 1 or fewer sides always passes.
    if (args[0].real <= 1)
        return Answer(result, true);
    // Scaling by 1000 keeps fractional sides. For example, 6 gives n = 6000, and the test passes
    // when Random_Int(6000) is at most 1000; 2.5 gives n = 2500.
    int32_t n = Real_RoundInt32(args[0].real * 1000);
    Answer(result, Random_Int(n) <= 1000);
}

void F_ActionIfQuestion(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    std::string question = ScriptValue_Chars(args[0]);
    // The conversion works on the copy's buffer, so the argument itself is left unchanged.
    String_ConvertHashToNewline(question.data());
    bool yes = Dialog_Question(Interaction_DialogCaption(), question.c_str());
    // Input is cleared after the dialog returns and before the answer is given.
    ClearInput();
    Answer(result, yes);
}

void F_ActionIfMouse(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    int button = Rounded(args[0]);
    // For buttons 1 to 3, the test passes when the button is down or released.
    if (button >= 1 && button <= 3)
        return Answer(result, IO_Mouse_Down(button, 0) || IO_Mouse_Released(button, 0));
    // Any other button value passes only while none of the three buttons is held.
    Answer(result, !IO_Mouse_Down(1, 0) && !IO_Mouse_Down(2, 0) && !IO_Mouse_Down(3, 0));
}

void F_ActionIfAligned(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self == nullptr)
        return Answer(result, false);
    auto aligned = [](double at, double snap) {
        // A snap of zero or less counts as aligned. The tolerance of 0.001 lets x = 64.0005 with
        // snap 32 pass.
        return snap <= 0 || std::fabs(at - std::nearbyint(at / snap) * snap) <= 0.001;
    };
    Answer(result, aligned(self->x, args[0].real) && aligned(self->y, args[1].real));
}

void F_ActionIf(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // The argument is passed back unchanged, whether it is a string or a real.
    ScriptValue_Copy(&result, &args[0]);
}

void F_ActionIfVariable(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // The result is 0 before the kind check, so the error path answers false.
    ScriptValue_SetReal(result, 0);
    bool string1 = ScriptValue_Kind(args[0]) == kKindString,
         string2 = ScriptValue_Kind(args[1]) == kKindString;
    // Two arguments of different kinds raise a non-fatal runtime error instead of being compared.
    if (string1 != string2 || ScriptValue_Kind(args[0]) != ScriptValue_Kind(args[1])) {
        Error_Runtime("Cannot compare arguments.", false);
        return;
    }
    double difference;
    if (string1) {
        int order = std::strcmp(ScriptValue_Chars(args[0]), ScriptValue_Chars(args[1]));
        // strcmp's sign is reduced to -1, 0 or 1, so strings share the numeric switch below.
        difference = order < 0 ? -1 : order > 0 ? 1 : 0;
    } else {
        difference = args[0].real - args[1].real;
    }
    // Operation 1 tests <, 2 tests >, 3 tests <= and 4 tests >=; anything else tests equality. For
    // example, "abc" against "abd" with operation 3 answers true.
    switch (Rounded(args[2])) {
    case 1:
        return Answer(result, difference < 0);
    case 2:
        return Answer(result, difference > 0);
    case 3:
        return Answer(result, difference <= 0);
    case 4:
        return Answer(result, difference >= 0);
    default:
        return Answer(result, difference == 0);
    }
}

void F_ActionIfScore(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Answer(result, Compare(Run_Variables.score, args[0].real, Rounded(args[1])));
}

void F_ActionIfLife(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Answer(result, Compare(Run_Variables.lives, args[0].real, Rounded(args[1])));
}

void F_ActionIfHealth(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Answer(result, Compare(Run_Variables.health, args[0].real, Rounded(args[1])));
}

// --- score, lives and health

void F_ActionSetScore(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    int32_t value = Rounded(args[0]);
    // The relative sum is done in unsigned arithmetic, so it wraps: 2147483647 + 1 gives
    // -2147483648.
    Run_Variables.score = Relative() ? int32_t(uint32_t(Run_Variables.score) + uint32_t(value)) : value;
}

void F_ActionDrawScore(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    DrawAt(self, args[0], args[1], Captioned(args[2], Run_Variables.score));
}

// Going from 1 or more to below 1 raises "no more lives" for every instance, once.
void F_ActionSetLife(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    int32_t before = Run_Variables.lives;
    int32_t value = Rounded(args[0]);
    Run_Variables.lives = Relative() ? int32_t(uint32_t(before) + uint32_t(value)) : value;
    // Only a crossing raises the event: going from 1 to 0 raises it, while going from 0 to -1 does
    // not.
    if (before >= 1 && Run_Variables.lives < 1)
        PerformEvent_All(kEventOther, kEventNoMoreLives);
}

void F_ActionDrawLife(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    DrawAt(self, args[0], args[1], Captioned(args[2], Run_Variables.lives));
}

void F_ActionDrawLifeImages(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    int sprite = Rounded(args[2]);
    // A missing sprite draws nothing and raises no error, unlike F_ActionDrawSprite.
    if (!Sprite_Exists(sprite))
        return;
    float x = PositionX(self, args[0]), y = PositionY(self, args[1]);
    int width = Sprite_Data(sprite)->width;
    // Frame 0 is drawn once per life, each copy one sprite width to the right of the last. Zero or
    // negative lives draw nothing.
    for (int32_t i = 0; i < Run_Variables.lives; ++i)
        Sprite_DrawFrame(sprite, 0, x + float(i * width), y, 1, 1, 0, kWhite, 1);
}

// Going from above 0 to 0 or less raises "no more health" for every instance, once.
void F_ActionSetHealth(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    double before = Run_Variables.health;
    // Health stays a double and is added without rounding, unlike score and lives.
    Run_Variables.health = Relative() ? before + args[0].real : args[0].real;
    if (before > 0 && Run_Variables.health <= 0)
        PerformEvent_All(kEventOther, kEventNoMoreHealth);
}

namespace {

// The colour names of the action's lists, 0xBBGGRR.
constexpr uint32_t kBlack = 0x000000, kGray = 0x808080, kSilver = 0xC0C0C0, kMaroon = 0x000080,
                   kGreen = 0x008000, kOlive = 0x008080, kNavy = 0x800000, kPurple = 0x800080,
                   kTeal = 0x808000, kRed = 0x0000FF, kLime = 0x00FF00, kYellow = 0x00FFFF, kBlue = 0xFF0000,
                   kFuchsia = 0xFF00FF, kAqua = 0xFFFF00;
// Indexed by the action's colour lists: the back list reads it at value - 1 and the bar list at
// value - 2.
constexpr uint32_t kNamedColours[] = {kBlack,  kGray, kSilver, kWhite, kMaroon, kGreen, kOlive,   kNavy,
                                      kPurple, kTeal, kRed,    kLime,  kYellow, kBlue,  kFuchsia, kAqua};

} // namespace

void F_ActionDrawHealth(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    HealthbarColours colours{kBlack, kBlack, kBlack, kBlack};
    int back = Rounded(args[4]);
    // Back values 2 to 16 pick a named colour. Any other value keeps black, and args[4] below also
    // decides whether the back is drawn at all.
    if (back >= 2 && back <= 16)
        colours.back = kNamedColours[back - 1];
    int bar = Rounded(args[5]);
    // Bar 0 gives a red, yellow and lime scale and bar 1 a black, gray and white one. Bars 2 to 17
    // give one colour; for example, 12 reads index 10, kRed.
    if (bar == 0)
        colours = {colours.back, kRed, kYellow, kLime};
    else if (bar == 1)
        colours = {colours.back, kBlack, kGray, kWhite};
    else if (bar >= 2 && bar <= 17)
        colours.low = colours.middle = colours.high = kNamedColours[bar - 2];
    Draw_Healthbar(PositionX(self, args[0]), PositionY(self, args[1]), PositionX(self, args[2]),
                   PositionY(self, args[3]), float(Run_Variables.health), colours, 0, args[4].real >= 0.5,
                   true);
}

void F_ActionSetCaption(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    auto text = [](const ScriptValue &v) { return std::string(ScriptValue_Chars(v)); };
    Run_Variables.captionSettings = 1;
    // Each show flag is set only when its argument rounds to exactly 1.
    Run_Variables.showScore = Rounded(args[0]) == 1 ? 1 : 0;
    Run_Variables.captionScore = text(args[1]);
    Run_Variables.showLives = Rounded(args[2]) == 1 ? 1 : 0;
    Run_Variables.captionLives = text(args[3]);
    Run_Variables.showHealth = Rounded(args[4]) == 1 ? 1 : 0;
    Run_Variables.captionHealth = text(args[5]);
}

void F_ActionHighscoreShow(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    if (Run_Room == nullptr)
        return;
    // A 200-pixel square centred in the room: a 640 by 480 room gives (220, 140) to (420, 340).
    int x1 = Run_Room->width / 2 - 100, y1 = Run_Room->height / 2 - 100;
    HighScore_Draw(x1, y1, x1 + 200, y1 + 200);
}

void F_ActionHighscoreClear(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    HighScore_ClearTable();
}

// --- drawing

void F_ActionDrawSprite(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    int sprite = Rounded(args[0]);
    if (!Sprite_Exists(sprite)) {
        Error_Runtime("Trying to draw a non-existing sprite.", false);
        return;
    }
    // A negative frame takes the instance's own image index. Fractional frames are floored.
    double frame = args[3].real < 0 && self != nullptr ? self->imageIndex : args[3].real;
    Sprite_DrawFrame(sprite, int(std::floor(frame)), PositionX(self, args[1]), PositionY(self, args[2]), 1, 1,
                     0, kWhite, 1);
}

void F_ActionDrawBackground(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    const CBackground *background = Background_Data(Rounded(args[0]));
    if (background == nullptr || !Background_Exists(Rounded(args[0]))) {
        Error_Runtime("Trying to draw a non-existing background.", false);
        return;
    }
    float x = PositionX(self, args[1]), y = PositionY(self, args[2]);
    // When tiling is flagged and a room exists, the tiles cover the room's whole width and height.
    // Otherwise the background is drawn once.
    if (Flag(args[3]) && Run_Room != nullptr)
        background->DrawTiled(x, y, 1, 1, true, true, 0, 0, float(Run_Room->width), float(Run_Room->height),
                              kWhite, 1);
    else
        background->DrawExt(x, y, 1, 1, 0, kWhite, 1);
}

void F_ActionDrawText(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    DrawAt(self, args[1], args[2], TextOf(args[0]));
}

void F_ActionDrawTextTransformed(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    Draw_TextTransformed(PositionX(self, args[1]), PositionY(self, args[2]), TextOf(args[0]).c_str(), -1, -1,
                         Single(args[3]), Single(args[4]), Single(args[5]));
}

void F_ActionDrawRectangle(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    Draw_Rectangle(PositionX(self, args[0]), PositionY(self, args[1]), PositionX(self, args[2]),
                   PositionY(self, args[3]), Flag(args[4]));
}

void F_ActionDrawGradientHor(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    uint32_t left = uint32_t(Rounded(args[4])), right = uint32_t(Rounded(args[5]));
    // The left colour goes to the first and fourth corner arguments and the right colour to the
    // second and third.
    Draw_RectangleColour(PositionX(self, args[0]), PositionY(self, args[1]), PositionX(self, args[2]),
                         PositionY(self, args[3]), left, right, right, left, false);
}

void F_ActionDrawGradientVert(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    uint32_t top = uint32_t(Rounded(args[4])), bottom = uint32_t(Rounded(args[5]));
    // The top colour goes to the first two corner arguments and the bottom colour to the last two.
    Draw_RectangleColour(PositionX(self, args[0]), PositionY(self, args[1]), PositionX(self, args[2]),
                         PositionY(self, args[3]), top, top, bottom, bottom, false);
}

void F_ActionDrawEllipse(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    Draw_Ellipse(PositionX(self, args[0]), PositionY(self, args[1]), PositionX(self, args[2]),
                 PositionY(self, args[3]), Flag(args[4]));
}

void F_ActionDrawEllipseGradient(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    Draw_EllipseColour(PositionX(self, args[0]), PositionY(self, args[1]), PositionX(self, args[2]),
                       PositionY(self, args[3]), uint32_t(Rounded(args[4])), uint32_t(Rounded(args[5])),
                       false);
}

void F_ActionDrawLine(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    Draw_Line(PositionX(self, args[0]), PositionY(self, args[1]), PositionX(self, args[2]),
              PositionY(self, args[3]));
}

void F_ActionDrawArrow(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    Draw_Arrow(PositionX(self, args[0]), PositionY(self, args[1]), PositionX(self, args[2]),
               PositionY(self, args[3]), Single(args[4]));
}

// Decided: a string longer than the 1023 characters the text holds is cut after 1023 bytes.
std::string Action_VariableText(const ScriptValue &value) {
    if (ScriptValue_Kind(value) == kKindString) {
        std::string text = ScriptValue_Chars(value);
        // The cut counts bytes, so a multi-byte character at the boundary can be split.
        if (text.size() > kTextLimit)
            text.resize(kTextLimit);
        return text;
    }
    char text[400];
    int32_t whole = Real_RoundInt32(value.real);
    // Whole values print without decimals and without padding; for example, 7 prints "7".
    if (double(whole) == value.real)
        return std::string(text, std::to_chars(text, text + sizeof text, whole).ptr);
    auto done = std::to_chars(text, text + sizeof text, value.real, std::chars_format::fixed, 2);
    // If to_chars fails, the text is empty and is then padded with spaces only.
    std::string shown(text, done.ec == std::errc() ? done.ptr : text);
    // Other reals are right-aligned in 10 characters; for example, 3.14159 becomes "3.14" with six
    // leading spaces.
    if (shown.size() < 10)
        shown.insert(0, 10 - shown.size(), ' ');
    return shown;
}

void F_ActionDrawVariable(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    DrawAt(self, args[1], args[2], Action_VariableText(args[0]));
}

void F_ActionColour(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Draw_SetColour(uint32_t(Rounded(args[0])));
}

void F_ActionFont(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Draw_SetFont(Rounded(args[0]));
    Draw_SetHAlign(Rounded(args[1]));
}

// --- code

void F_ActionExecuteScript(ScriptValue &result, CInstance *self, CInstance *other, int, ScriptValue *args) {
    int script = Rounded(args[0]);
    if (!Script_Exists(script))
        return;
    // args[0] is the script. The next five arguments are copied, so the script receives values of
    // its own.
    constexpr int kArguments = 5;
    ScriptValue copies[kArguments] = {};
    for (int i = 0; i < kArguments; ++i)
        ScriptValue_Copy(&copies[i], &args[i + 1]);
    ScriptValue answer{};
    // A failed run reports Code_ErrorText as a non-fatal error. The answer is still passed back.
    if (!Script_Perform(script, self, other, kArguments, &answer, copies) && Code_ErrorText != nullptr)
        Error_Runtime(Code_ErrorText, false);
    ScriptValue_Copy(&result, &answer);
    // The copies and the answer are freed on every path after the result is copied.
    ScriptValue_Free(&answer);
    for (ScriptValue &copy : copies)
        ScriptValue_Free(&copy);
}

void F_ActionInherited(ScriptValue &, CInstance *self, CInstance *other, int, ScriptValue *) {
    // Event_Object is the object whose event is running. Its parent receives the same event type
    // and number for this instance.
    const CObject *object = Object_Data(Event_Object);
    if (self == nullptr || object == nullptr || !Object_Exists(object->ParentIndex()))
        return;
    PerformEvent(self, other, object->ParentIndex(), Event_Type, Event_Number);
}
