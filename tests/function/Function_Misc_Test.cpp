// The "Misc.." builtins other than dates: registration, events through the dispatch hooks,
// external calls, variables by name, debug output, the window, priority and the clipboard.
#include "extension/ExtensionSandbox.h"

#include "Files/Function/Function_Misc.h"
#include "Files/Object/Event_Globals.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Options_Main.h"
#include "Files/Support/Support_DLL.h"
#include "Files/Variable/Variable_Instances.h"
#include "Files/Variable/Variable_Main.h"
#include "FunctionCall.h"
#include "Host/Host_Priority.h"
#include "Host/Host_Window.h"

#include <sstream>
#include <thread>

namespace {

using test::Arg;
using test::ErrorWatch;

// Registers the shared builtins, then the Misc family only while date_is_today, the last of its
// names, is unknown, so repeated calls never register it twice.
void EnsureMisc() {
    int id;
    test::EnsureRegistered();
    if (!Function_FindId("date_is_today", &id))
        Misc_RegisterBuiltins();
}

// Calls the builtin as the given instance would.
test::Value CallAs(CInstance *self, CInstance *other, const char *name, const std::vector<Arg> &args = {}) {
    // Makes a value per argument and calls the table entry directly with self and other, so
    // builtins that act on the calling instance see them; the arguments are freed after the call,
    // and a name that is not found fails the expectation and leaves the default result.
    EnsureMisc();
    std::vector<ScriptValue> values;
    for (const Arg &a : args)
        values.push_back(a.Make());
    test::Value result;
    int id = -1;
    EXPECT_TRUE(Function_FindId(name, &id)) << name;
    if (id >= 0)
        FunctionTable.entries[id].function(result.v, self, other, static_cast<int>(values.size()),
                                           values.data());
    for (ScriptValue &v : values)
        ScriptValue_Free(&v);
    return result;
}

// Calls with no self and no other instance.
test::Value Invoke(const char *name, const std::vector<Arg> &args = {}) {
    return CallAs(nullptr, nullptr, name, args);
}

// "name count,..." for the builtins from first to last, as registered.
std::string Registered(const char *first, const char *last) {
    // If either name is unknown its index stays -1 and the loop writes nothing.
    int from = -1, to = -1;
    EXPECT_TRUE(Function_FindId(first, &from));
    EXPECT_TRUE(Function_FindId(last, &to));
    std::ostringstream text;
    for (int i = from; i >= 0 && i <= to; ++i)
        text << (i > from ? "," : "") << FunctionTable.entries[i].name << ' '
             << FunctionTable.entries[i].argCount;
    return text.str();
}

TEST(Misc_RegisterBuiltins, RegistersTheFamilyInItsOrderWithItsCounts) {
    // Function ids are table positions, so the order is part of what compiled code relies on.
    const std::string events = "event_inherited 0,event_perform 2,event_user 1,event_perform_object 3";
    const std::string external =
        ",external_define -1,external_call -1,external_free 1,external_define0 3,external_define1 4,"
        "external_define2 5,external_define3 6,external_define4 7,external_define5 3,external_define6 3,"
        "external_define7 3,external_define8 3,external_call0 1,external_call1 2,external_call2 3,"
        "external_call3 4,external_call4 5,external_call5 6,external_call6 7,external_call7 8,external_call8 "
        "9";
    const std::string rest =
        ",window_handle 0,show_debug_message 1,show_debug_overlay 1,set_program_priority 1,"
        "set_application_title 1,variable_global_exists 1,variable_global_get 1,variable_global_array_get 2,"
        "variable_global_array2_get 3,variable_global_set 2,variable_global_array_set 3,"
        "variable_global_array2_set 4,variable_local_exists 1,variable_local_get 1,variable_local_array_get "
        "2,"
        "variable_local_array2_get 3,variable_local_set 2,variable_local_array_set 3,"
        "variable_local_array2_set 4,clipboard_has_text 0,clipboard_set_text 1,clipboard_get_text 0,"
        "date_current_datetime 0,date_current_date 0,date_current_time 0,date_create_datetime 6,"
        "date_create_date 3,date_create_time 3,date_valid_datetime 6,date_valid_date 3,date_valid_time 3,"
        "date_inc_year 2,date_inc_month 2,date_inc_week 2,date_inc_day 2,date_inc_hour 2,date_inc_minute 2,"
        "date_inc_second 2,date_get_year 1,date_get_month 1,date_get_week 1,date_get_day 1,date_get_hour 1,"
        "date_get_minute 1,date_get_second 1,date_get_weekday 1,date_get_day_of_year 1,"
        "date_get_hour_of_year 1,date_get_minute_of_year 1,date_get_second_of_year 1,date_year_span 2,"
        "date_month_span 2,date_week_span 2,date_day_span 2,date_hour_span 2,date_minute_span 2,"
        "date_second_span 2,date_compare_datetime 2,date_compare_date 2,date_compare_time 2,date_date_of 1,"
        "date_time_of 1,date_datetime_string 1,date_date_string 1,date_time_string 1,date_days_in_month 1,"
        "date_days_in_year 1,date_leap_year 1,date_is_today 1";

    // A fresh table each way round; later tests register again on demand.
    Function_Shutdown();
    // Function_Shutdown empties the table, so the Misc family alone fills it: 94 entries with
    // external calls and 73 without, 21 fewer, the number of external_ names.
    Misc_RegisterBuiltins();
    EXPECT_EQ(FunctionTable.count, 94);
    EXPECT_EQ(Registered("event_inherited", "date_is_today"), events + external + rest);

    Function_Shutdown();
    // With external calls forbidden the whole external block is left out and the ids after it move
    // down; the flag is reset before the checks so later tests are not affected.
    Run_ExternalCallsForbidden = true;
    Misc_RegisterBuiltins();
    Run_ExternalCallsForbidden = false;
    EXPECT_EQ(FunctionTable.count, 73);
    EXPECT_EQ(Registered("event_inherited", "date_is_today"), events + rest);
    // Ends on an empty table; EnsureMisc registers again when a later test needs it.
    Function_Shutdown();
}

// Dispatch doubles that record what they were asked to perform.
struct Performed {
    // Defaulted == lets whole vectors of recorded dispatches be compared.
    CInstance *self, *other;
    int object, type, number;
    bool operator==(const Performed &) const = default;
};
// Global because the hooks are captureless lambdas with nowhere else to write.
std::vector<Performed> g_performed;

class Misc_Events : public ::testing::Test {
protected:
    void SetUp() override {
        g_performed.clear();
        // The first hook records object events as given; the second records -100 in place of an
        // object id, so the two kinds can be told apart in one list.
        Misc_SetEventHooks({
            [](CInstance *s, CInstance *o, int object, int type, int number) {
                g_performed.push_back({s, o, object, type, number});
            },
            [](CInstance *s, CInstance *o, int type, int number) {
                g_performed.push_back({s, o, -100, type, number});
            },
        });
    }
    void TearDown() override { Misc_SetEventHooks({}); }

    // The instance pointers only need to be distinct addresses; the hooks shown store them and
    // nothing more.
    int selfWord = 0, otherWord = 0;
    CInstance *self = reinterpret_cast<CInstance *>(&selfWord);
    CInstance *other = reinterpret_cast<CInstance *>(&otherWord);
};

TEST_F(Misc_Events, PerformThroughTheDispatch) {
    // event_user(3) reaches the second hook as type 7 and number 13, ten above its argument.
    CallAs(self, other, "event_user", {3});
    CallAs(self, other, "event_perform", {2.5, 3.5}); // halves to even
    // event_perform_object passes object, type and number straight to the first hook.
    CallAs(self, other, "event_perform_object", {4, 1, 0});
    const std::vector<Performed> expected = {
        {self, other, -100, 7, 13},
        {self, other, -100, 2, 4},
        {self, other, 4, 1, 0},
    };
    EXPECT_EQ(g_performed, expected);

    // No calling instance, or no dispatch installed: nothing happens.
    g_performed.clear();
    // Without a self instance nothing is dispatched; with the hooks removed, the last two calls
    // have nothing to reach and are only run.
    CallAs(nullptr, other, "event_user", {0});
    CallAs(nullptr, other, "event_perform_object", {4, 1, 0});
    EXPECT_TRUE(g_performed.empty());
    Misc_SetEventHooks({});
    CallAs(self, other, "event_perform", {0, 0});
    CallAs(self, other, "event_inherited");
}

TEST_F(Misc_Events, InheritedPerformsTheParentsEvent) {
    // child's parent is parent, while orphan's parent index 57 names no object. Of the running
    // objects tried, only child leads to a perform, of parent's event with the current type and
    // number; parent has no parent, and -1 and 99 are no objects.
    Object_Init();
    int parent = Object_Add();
    int child = Object_Add();
    int orphan = Object_Add();
    Object_Data(child)->SetParentIndex(parent);
    Object_Data(orphan)->SetParentIndex(57); // no such object
    {
        // The event globals are changed only inside the block that holds this CSavedEvent.
        CSavedEvent saved;
        Event_Type = 3;
        Event_Number = 1;
        for (int running : {child, orphan, parent, -1, 99}) {
            Event_Object = running;
            CallAs(self, other, "event_inherited");
        }
    }
    const std::vector<Performed> expected = {{self, other, parent, 3, 1}};
    EXPECT_EQ(g_performed, expected);
    // Undoes the Object_Init at the start of the test.
    Object_Free();
}

class Misc_External : public ::testing::Test {
protected:
    // The sandbox provides the fixture library named by kLibrary; errors gathers reports for the
    // test.
    ExtensionSandbox sandbox;
    ErrorWatch errors;
};

TEST_F(Misc_External, DefineAndCall) {
    const char *lib = ExtensionSandbox::kLibrary;
    // The fifth argument is the argument count and one type follows per argument, which is why the
    // counts in DefinitionErrors that disagree with the types are refused; a good definition
    // answers a non-negative id.
    double add = Invoke("external_define", {lib, "fixture_add", 0, 0, 2, 0, 0}).Real();
    ASSERT_GE(add, 0);
    // external_call takes the id and then the arguments; external_call2 is the fixed two-argument
    // form, giving 2.5 + 4.
    EXPECT_EQ(Invoke("external_call", {add, 2, 3}).Real(), 5);
    EXPECT_EQ(Invoke("external_call2", {add, 2.5, 4}).Real(), 6.5);

    double join = Invoke("external_define2", {lib, "fixture_join", 1, 1, 1}).Real();
    test::Value joined = Invoke("external_call2", {join, "ab", "cd"});
    // The fixture's string answer comes back as text.
    EXPECT_EQ(joined.Text(), "ab+cd");
    // A type counts as string only when it rounds to exactly 1.
    double mix = Invoke("external_define3", {lib, "fixture_mix3", 0.4, 1.4, 2, 0}).Real();
    EXPECT_EQ(Invoke("external_call3", {mix, 1, "four", 2}).Real(), 142);

    double weigh = Invoke("external_define5", {lib, "fixture_weigh5", 0}).Real();
    EXPECT_EQ(Invoke("external_call5", {weigh, 1, 1, 1, 1, 1}).Real(), 31);
    double none = Invoke("external_define0", {lib, "fixture_calls", 0}).Real();
    EXPECT_GE(Invoke("external_call0", {none}).Real(), 0);
    EXPECT_FALSE(errors.Any());

    // Freeing the library by name leaves the old id answering 0, as does a call with no id at all.
    Invoke("external_free", {lib});
    EXPECT_EQ(Invoke("external_call", {add, 2, 3}).Real(), 0);
    EXPECT_EQ(Invoke("external_call", {}).Real(), 0);
}

TEST_F(Misc_External, DefinitionErrors) {
    const char *lib = ExtensionSandbox::kLibrary;
    // An argument count of 17 followed by 17 zero types, 22 values in all, one past the
    // 16-argument cap.
    std::vector<Arg> seventeen = {lib, "fixture_weigh16", 0, 0, 17};
    seventeen.resize(22, Arg(0));
    struct Case {
        std::vector<Arg> args;
        const char *message;
        double result;
    } cases[] = {
        {{lib, "fixture_add", 0, 0, 2, 0}, "Wrong number of arguments to external_define()", 0},
        {{lib, "fixture_add", 0, 0}, "Wrong number of arguments to external_define()", 0},
        {seventeen, "DLL functions can have at most 16 arguments", 0},
        {{lib, "fixture_weigh5", 0, 0, 5, 0, 0, 1, 0, 0},
         "DLL functions with more than 4 arguments cannot have string arguments",
         0},
        {{lib, "no_such_function", 0, 0, 0}, "Error defining an external function.", -1},
        {{"../fixture.so", "fixture_add", 0, 0, 2, 0, 0}, "Error defining an external function.", -1},
    };
    for (const Case &c : cases) {
        errors.Clear();
        EXPECT_EQ(Invoke("external_define", c.args).Real(), c.result) << c.message;
        EXPECT_TRUE(errors.Reported(c.message)) << errors.Text();
        EXPECT_FALSE(errors.Fatal());
    }
    errors.Clear();
    // The fixed-count form answers -1 and reports the same failure for an unknown name.
    EXPECT_EQ(Invoke("external_define1", {lib, "missing", 0, 0}).Real(), -1);
    EXPECT_TRUE(errors.Reported("Error defining an external function."));
}

// A test instance: the variable routines only ever see it as an opaque pointer.
struct FakeInstance {
    // CInstance pointers in these tests point at a FakeInstance, and FakeInstances casts them back
    // to reach this list.
    CVariableList variables;
};

class FakeInstances : public IVariableInstances {
public:
    CVariableList *Variables(CInstance *i) override {
        // Casts the pointer back to the FakeInstance it was made from, so only such pointers may
        // reach it.
        return &reinterpret_cast<FakeInstance *>(i)->variables;
    }
};

class Misc_Variables : public ::testing::Test {
protected:
    // Each test starts a fresh variable store and routes instance lookups to FakeInstances;
    // TearDown unhooks them before shutting the store down.
    void SetUp() override {
        Variable_Init();
        Variable_SetInstances(&instances);
    }
    void TearDown() override {
        Variable_SetInstances(nullptr);
        Variable_Shutdown();
    }
    FakeInstances instances;
    FakeInstance fake;
    CInstance *self = reinterpret_cast<CInstance *>(&fake);
    ErrorWatch errors;
};

TEST_F(Misc_Variables, GlobalsByName) {
    EXPECT_EQ(Invoke("variable_global_exists", {"gold"}).Real(), 0);
    EXPECT_EQ(Invoke("variable_global_get", {"gold"}).Real(), 0); // reads as 0 yet does not exist
    EXPECT_EQ(Invoke("variable_global_exists", {"gold"}).Real(), 0);
    Invoke("variable_global_set", {"gold", 12});
    EXPECT_EQ(Invoke("variable_global_exists", {"gold"}).Real(), 1);
    EXPECT_EQ(Invoke("variable_global_get", {"gold"}).Real(), 12);
    Invoke("variable_global_set", {"name", "Ann"});
    test::Value name = Invoke("variable_global_get", {"name"});
    EXPECT_EQ(name.Text(), "Ann");

    Invoke("variable_global_array_set", {"list", 2, 7});
    EXPECT_EQ(Invoke("variable_global_array_get", {"list", 2}).Real(), 7);
    ScriptValue value = ScriptValue_MakeReal(9);
    // Writes grid directly at 32002, that is row 1 and column 2 (1 × 32000 + 2), so array2_get(1,
    // 2) reads the 9.
    Variable_SetGlobal(Variable_FindByName("grid"), 32002, &value);
    EXPECT_EQ(Invoke("variable_global_array2_get", {"grid", 1, 2}).Real(), 9);
    Invoke("variable_global_array2_set", {"grid", 1.5, 0, 4});                 // rounds to row 2
    EXPECT_EQ(Invoke("variable_global_array_get", {"grid", 64000}).Real(), 0); // past the row limit
    // The refused index reports a non-fatal error and reads as 0.
    EXPECT_TRUE(errors.Reported("Array index >= 32000"));
    errors.Clear();
    EXPECT_EQ(Invoke("variable_global_array2_get", {"grid", 2, 0}).Real(), 4);
    EXPECT_FALSE(errors.Any());
}

// Either index is refused once it reaches 32000, and 31999.5 rounds up to it; afterwards "a"
// exists neither as a global nor as a local, so no refused write creates the variable.
TEST_F(Misc_Variables, IndexAtTheLimitIsRefused) {
    struct Case {
        const char *name;
        std::vector<Arg> args;
    } cases[] = {
        {"variable_global_array_set", {"a", 32000, 1}},
        {"variable_global_array2_set", {"a", 0, 31999.5, 1}},
        {"variable_global_array2_set", {"a", 32000, 0, 1}},
        {"variable_local_array_set", {"a", 40000, 1}},
        {"variable_local_array2_set", {"a", 1, 32000, 1}},
        {"variable_global_array_get", {"a", 32000}},
        {"variable_local_array2_get", {"a", 32000, 0}},
    };
    for (const Case &c : cases) {
        errors.Clear();
        CallAs(self, nullptr, c.name, c.args);
        EXPECT_TRUE(errors.Reported("Array index >= 32000")) << c.name;
        EXPECT_FALSE(errors.Fatal());
    }
    EXPECT_EQ(Invoke("variable_global_exists", {"a"}).Real(), 0);
    EXPECT_EQ(CallAs(self, nullptr, "variable_local_exists", {"a"}).Real(), 0);
}

TEST_F(Misc_Variables, LocalsOfTheCallingInstance) {
    // Locals live in the instance's own list, reached through FakeInstances.
    EXPECT_EQ(CallAs(self, nullptr, "variable_local_exists", {"hp"}).Real(), 0);
    CallAs(self, nullptr, "variable_local_set", {"hp", 3});
    CallAs(self, nullptr, "variable_local_array_set", {"bag", 1, "key"});
    CallAs(self, nullptr, "variable_local_array2_set", {"map", 1, 2, 8});
    EXPECT_EQ(CallAs(self, nullptr, "variable_local_exists", {"hp"}).Real(), 1);
    EXPECT_EQ(CallAs(self, nullptr, "variable_local_get", {"hp"}).Real(), 3);
    EXPECT_EQ(CallAs(self, nullptr, "variable_local_array_get", {"bag", 1}).Text(), "key");
    EXPECT_EQ(CallAs(self, nullptr, "variable_local_array2_get", {"map", 1, 2}).Real(), 8);
    // The instance's variables are not the globals.
    EXPECT_EQ(Invoke("variable_global_exists", {"hp"}).Real(), 0);
    // Without a calling instance there is nothing to read or write.
    EXPECT_EQ(Invoke("variable_local_exists", {"hp"}).Real(), 0);
    Invoke("variable_local_set", {"hp", 5});
    EXPECT_EQ(Invoke("variable_local_get", {"hp"}).Real(), 0);
    EXPECT_FALSE(errors.Any());
}

void Collect(const tagIConsole *console, const char *text, void *lines) {
    // Keeps only text sent to ErrorConsole, appending it to the string passed in as lines.
    if (console == &ErrorConsole)
        static_cast<std::string *>(lines)->append(text);
}

TEST(Misc_Debug, MessagesGoToTheDebugMessageConsole) {
    std::string lines;
    // Quiet and the listener are both in place only for the four messages and removed before the
    // check.
    Console_SetQuiet(true);
    Console_SetListener(Collect, &lines);
    Invoke("show_debug_message", {"hello"});
    Invoke("show_debug_message", {2.5});
    Invoke("show_debug_message", {7});
    Invoke("show_debug_message", {"100%s"});
    Console_SetListener(nullptr, nullptr);
    Console_SetQuiet(false);
    // A real prints with two decimals unless it is whole, a percent sign passes through as is, and
    // each message ends in a newline.
    EXPECT_EQ(lines, "hello\n2.50\n7\n100%s\n");
}

TEST(Misc_Debug, OverlaySetsAndClearsOneBit) {
    // Bit 1 (value 2) follows the argument: above 0.5 sets it, 0.5 and below clear it, other bits
    // stay, and a string changes nothing.
    struct Case {
        Arg value;
        int before, after;
    } cases[] = {
        {0.51, 0, 2}, {0.5, 2, 0}, {1, 1, 3}, {0, 3, 1}, {"1", 0, 0}, {"1", 2, 2},
    };
    for (const Case &c : cases) {
        Run_DebugOverlay = c.before;
        Invoke("show_debug_overlay", {c.value});
        EXPECT_EQ(Run_DebugOverlay, c.after) << c.before;
    }
    // Resets the global so later tests start with no overlay.
    Run_DebugOverlay = 0;
}

TEST(Misc_Window, TitleAndHandleOfTheMainWindow) {
    // With no main window set, the title call has nothing to change and window_handle answers 0.
    Invoke("set_application_title", {"no window yet"});
    EXPECT_EQ(Invoke("window_handle").Real(), 0);
    std::string error;
    std::unique_ptr<CHostWindow> window = CHostWindow::Create("start", 64, 64, WindowFlags::Hidden, error);
    // Hosts that cannot make even a hidden window skip the rest.
    if (!window)
        GTEST_SKIP() << error;
    Misc_SetMainWindow(window.get());
    Invoke("set_application_title", {"Sabre: level 2"});
    EXPECT_EQ(window->Caption(), "Sabre: level 2");
    // A real as the title leaves the caption unchanged.
    Invoke("set_application_title", {5});
    EXPECT_EQ(window->Caption(), "Sabre: level 2");
    EXPECT_EQ(Invoke("window_handle").Real(), window->Id());
    // Unsets the window before it is destroyed at the end of the scope.
    Misc_SetMainWindow(nullptr);
}

TEST(Misc_Window, ClipboardText) {
    // Setting first lets has_text reflect this test's own text; a host with no clipboard skips.
    Invoke("clipboard_set_text", {"h\xC3\xA9llo"});
    if (!Invoke("clipboard_has_text").Real())
        GTEST_SKIP() << "no clipboard here";
    EXPECT_EQ(Invoke("clipboard_get_text").Text(), "h\xC3\xA9llo");
    // An empty text is still a text; a real puts an empty one.
    Invoke("clipboard_set_text", {""});
    EXPECT_EQ(Invoke("clipboard_has_text").Real(), 1);
    test::Value empty = Invoke("clipboard_get_text");
    EXPECT_TRUE(empty.IsString());
    EXPECT_EQ(empty.Text(), "");
    Invoke("clipboard_set_text", {"x"});
    Invoke("clipboard_set_text", {3});
    EXPECT_EQ(Invoke("clipboard_get_text").Text(), "");
    EXPECT_EQ(Invoke("clipboard_has_text").Real(), 1);
    Misc_Shutdown();
}

// Each level in a fresh thread, which starts at the priority of the test's own thread.
TEST(Misc_Window, PriorityNeverRisesAboveNormal) {
    EnsureMisc();
    const int normal = HostPriority_Get();
    struct Case {
        double level;
        int expected; // the thread's nice value afterwards
    } cases[] = {
        {-3, 19}, {-2, 10}, {-1, 5}, {-0.5, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {7, 0}, {-7, 0},
    };
    for (const Case &c : cases) {
        int nice = -100;
        // A fresh thread per case, so each starts from the test thread's level and the test thread
        // itself stays unchanged; the level is read inside the thread before join.
        std::thread([&] {
            Invoke("set_program_priority", {c.level});
            nice = HostPriority_Get();
        }).join();
        // Nice values stop at 19, so the expectation is capped too when the test already runs
        // lowered.
        EXPECT_EQ(nice, std::min(normal + c.expected, 19)) << c.level;
    }
}

} // namespace
