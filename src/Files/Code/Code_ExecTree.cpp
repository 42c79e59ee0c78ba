// The tree interpreter: statements and expressions run straight from the parse tree.
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Exec.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Node.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Operator.h"
#include "Files/Code/Code_Phase.h"
#include "Files/Code/VM_ExecServices.h"
#include "Files/Code/VM_ExecWith.h"
#include "Files/Code/VM_Format.h"
#include "Files/Variable/Variable_Instances.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/RealConvert.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Two array indices are flattened into one as first * 32000 + second, so each index must lie in
// 0..31999; for example a[2,5] reaches index 64005.
constexpr int32_t kArrayRowStride = 32000;

// The machine-stack address where the outermost tree run began; 0 when none runs.
uintptr_t g_stackBase = 0;

// The address of the calling frame. Only differences between two such addresses are used, so the
// direction in which the stack grows does not matter.
uintptr_t StackHere() {
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
}

// Reports through Error_Compile at the node's character position, which keeps only the first error
// of a compilation. It returns kCodeError so that callers can write `return Fail(...)`.
int Fail(const CodeExecContext &c, const CodeNode &node, const char *message) {
    Error_Compile(c.code, node.position, message);
    return kCodeError;
}

// Recursion through scripts and with bodies is bounded by the stack it takes, not by a count.
bool TooDeep(const CodeExecContext &c, const CodeNode &node) {
    // With no base marked, no depth check is made. This is the case when statements run without
    // Code_ExecuteTree's StackBase.
    if (g_stackBase == 0)
        return false;
    const uintptr_t here = StackHere();
    // The distance is taken whichever address is larger, so the check works for stacks that grow
    // either way.
    const uintptr_t used = g_stackBase > here ? g_stackBase - here : here - g_stackBase;
    if (used < kCodeTreeStackLimit) [[likely]]
        return false;
    // Each frame that is still deeper fails too on the way out, but only this first report is
    // kept.
    Fail(c, node, "Stack overflow: code nested too deeply (endless recursion?)");
    return true;
}

// Operator errors point at this node's position in the running code's source. Without a code
// object, the error is reported as a program with no source.
CodeOperatorSite Site(const CodeExecContext &c, const CodeNode &node) {
    return {c.code != nullptr ? c.code->Kind() : kCodeKindProgram,
            c.code != nullptr ? c.code->GetSource() : nullptr, node.position};
}

bool IsString(const ScriptValue &v) {
    return ScriptValue_Kind(v) == kKindString;
}

// A condition's value; `message` when it is a string.
int Condition(CodeExecContext &c, const CodeNode &node, const char *message, double &out) {
    // Evaluates into a local value and frees it on every path. A failed evaluation passes its
    // error up. A string value is reported with the caller's `message`. Otherwise `out` receives
    // the numeric field.
    ScriptValue value{};
    if (Code_Evaluate(c, node, &value) != 0) {
        ScriptValue_Free(&value);
        return kCodeError;
    }
    const bool text = IsString(value);
    out = value.real;
    ScriptValue_Free(&value);
    return text ? Fail(c, node, message) : kCodeNormal;
}

// Loops test the value narrowed to a float.
bool LoopHolds(double value) {
    // The narrowing makes loops and if differ at the edge. A value of exactly 0.5 keeps a while,
    // for or do-until condition true, but an if tests the double with > 0.5 and takes its else.
    return float(value) >= 0.5f;
}

// Applies a loop body's code: true to go on, false to end the loop with `code` passed up.
bool LoopGoesOn(int &code) {
    // break is consumed and ends the loop normally. continue is consumed and the loop goes on.
    // Normal goes on. exit and error end the loop and are passed up unchanged.
    if (code == kCodeBreak) {
        code = kCodeNormal;
        return false;
    }
    if (code == kCodeContinue) {
        code = kCodeNormal;
        return true;
    }
    return code == kCodeNormal;
}

// The result is released before each statement, so a block leaves the value of the last statement
// that ran, or of the one that stopped it.
int Code_ExecuteBlock(CodeExecContext &c, const CodeNode &node, ScriptValue *result) {
    for (int32_t i = 0; i < node.childCount; ++i) {
        ScriptValue_Release(*result);
        if (int code = Code_ExecuteStatement(c, node.children[i], result); code != kCodeNormal)
            return code;
    }
    return kCodeNormal;
}

// Where a variable node points.
struct VariableRef {
    // A target code: local, default, global, self, other, noone, or an instance or object number.
    int32_t target;
    int32_t id;
    // kWholeValue when no index was given; otherwise the flattened index.
    int32_t index;
};

// A target-variable node carries its target in the node and has no index. Otherwise child 0 is the
// target expression and children 1 and 2 are indices; any further children are ignored. For
// example, a[1,2] gives index 1 * 32000 + 2 = 32002.
int Code_GetArrayIndex(CodeExecContext &c, const CodeNode &node, VariableRef &ref) {
    ref = {0, node.id, kWholeValue};
    if (node.kind == Node_TargetVariable) {
        ref.target = node.target;
        return kCodeNormal;
    }
    ScriptValue value{};
    if (node.childCount < 1 || Code_Evaluate(c, node.children[0], &value) != 0) {
        ScriptValue_Free(&value);
        return node.childCount < 1 ? Fail(c, node, "Wrong type of variable index") : kCodeError;
    }
    if (IsString(value)) {
        ScriptValue_Free(&value);
        return Fail(c, node.children[0], "Wrong type of variable index");
    }
    // Targets and indices are numbers rounded to int32; a string in either place is an error at
    // that child.
    ref.target = Real_RoundInt32(value.real);
    int32_t indices[2] = {0, 0};
    const int32_t count = node.childCount - 1 < 2 ? node.childCount - 1 : 2;
    for (int32_t i = 0; i < count; ++i) {
        const CodeNode &indexNode = node.children[1 + i];
        if (Code_Evaluate(c, indexNode, &value) != 0) {
            ScriptValue_Free(&value);
            return kCodeError;
        }
        if (IsString(value)) {
            ScriptValue_Free(&value);
            return Fail(c, indexNode, "Wrong type of array index");
        }
        const int32_t index = Real_RoundInt32(value.real);
        // Range checks use the rounded value, so both the negative case and the 32000 limit apply
        // after rounding.
        if (index < 0)
            return Fail(c, indexNode, "Negative array index");
        if (index >= kArrayRowStride)
            return Fail(c, indexNode, "Array index >= 32000");
        indices[i] = index;
    }
    if (count == 1)
        ref.index = indices[0];
    else if (count == 2)
        ref.index = indices[0] * kArrayRowStride + indices[1];
    return kCodeNormal;
}

// Reads dispatch on the target. A local read fails while no local list exists yet, that is, before
// the first local store. The default target reads the global when the id was declared with
// globalvar, and otherwise reads from self. Other numbers go to Variable_GetByTarget.
int Code_GetVariable(CodeExecContext &c, const CodeNode &node, const VariableRef &ref, ScriptValue *out) {
    bool ok = true;
    switch (ref.target) {
    case kNodeTargetLocal:
        ok = c.locals != nullptr && c.locals->GetVar(ref.id, ref.index, out);
        break;
    case kNodeTargetDefault:
        ok = Variable_IsGlobalVar(ref.id) ? Variable_GetGlobal(ref.id, ref.index, out)
                                          : Variable_GetValue(c.self, ref.id, ref.index, out);
        break;
    case VMTarget_Global:
        ok = Variable_GetGlobal(ref.id, ref.index, out);
        break;
    case VMTarget_Other:
        ok = Variable_GetValue(c.other, ref.id, ref.index, out);
        break;
    case VMTarget_Self:
        ok = Variable_GetValue(c.self, ref.id, ref.index, out);
        break;
    case VMTarget_Noone:
        break;
    default:
        ok = Variable_GetByTarget(ref.target, ref.id, ref.index, out);
        break;
    }
    if (ok)
        return kCodeNormal;
    // On failure the value becomes 0 either way. Only when Variable_UnsetIsError is set is the
    // read an error.
    ScriptValue_SetReal(*out, 0.0);
    if (Variable_UnsetIsError == 0)
        return kCodeNormal; // uninitialised variables read as 0
    std::string message = "Unknown variable ";
    message += Variable_GetName(ref.id);
    // The bounds hint appears only for a real element index. For example, an unknown a[5] gives
    // "Unknown variable a or array index out of bounds".
    if (ref.index != 0 && ref.index != kWholeValue)
        message += " or array index out of bounds";
    return Fail(c, node, message.c_str());
}

// Stores follow the same target rules as reads. The local list is created on the first local
// store; the context owns it and Code_ExecuteTree deletes it. A store to noone fails, and the
// caller turns that into "Cannot assign to the variable".
bool StoreVariable(CodeExecContext &c, const VariableRef &ref, const ScriptValue *value) {
    switch (ref.target) {
    case kNodeTargetLocal:
        if (c.locals == nullptr)
            c.locals = new CVariableList();
        c.locals->SetVar(ref.id, ref.index, value);
        return true;
    case kNodeTargetDefault:
        if (!Variable_IsGlobalVar(ref.id))
            return Variable_SetValue(c.self, ref.id, ref.index, value);
        Variable_SetGlobal(ref.id, ref.index, value);
        return true;
    case VMTarget_Global:
        Variable_SetGlobal(ref.id, ref.index, value);
        return true;
    case VMTarget_Noone:
        return false;
    case VMTarget_Other:
        return Variable_SetValue(c.other, ref.id, ref.index, value);
    case VMTarget_Self:
        return Variable_SetValue(c.self, ref.id, ref.index, value);
    default:
        return Variable_SetByTarget(ref.target, ref.id, ref.index, value);
    }
}

// Maps each compound assignment token to the binary operator it applies. The result 0 tells the
// caller to store the right side as it is.
int CompoundOperator(int32_t token) {
    switch (token) {
    case Token_AddAssign:
        return CodeToken_Plus;
    case Token_SubtractAssign:
        return CodeToken_Minus;
    case Token_MultiplyAssign:
        return CodeToken_Times;
    case Token_DivideAssign:
        return CodeToken_Divide;
    case Token_OrAssign:
        return CodeToken_BitOr;
    case Token_AndAssign:
        return CodeToken_BitAnd;
    case Token_XorAssign:
        return CodeToken_BitXor;
    default:
        return 0; // "=" and ":="
    }
}

// The destination's target and indices are resolved before the right side is evaluated, so a call
// on the right cannot move the destination. For x += 2 with x = 3: value is 2, current is read as
// 3, Code_BinaryOp leaves 5 in current, and 5 is stored.
int Code_ExecuteAssignment(CodeExecContext &c, const CodeNode &node) {
    if (node.childCount < 2)
        return Fail(c, node, "Statement expected.");
    const CodeNode &variable = node.children[0];
    VariableRef ref;
    if (Code_GetArrayIndex(c, variable, ref) != 0)
        return kCodeError;
    ScriptValue value{};
    int code = Code_Evaluate(c, node.children[1], &value);
    if (code == kCodeNormal) {
        if (const int op = CompoundOperator(node.id)) {
            ScriptValue current{};
            code = Code_GetVariable(c, variable, ref, &current);
            if (code == kCodeNormal && !Code_BinaryOp(Site(c, node), op, &current, &value))
                code = kCodeError;
            ScriptValue_Free(&value);
            // current's payload moves into value, which is freed exactly once below.
            value = current;
        }
    }
    if (code == kCodeNormal && !StoreVariable(c, ref, &value))
        code = Fail(c, node, "Cannot assign to the variable");
    ScriptValue_Free(&value);
    return code;
}

// Arguments beyond kArgumentSlotCount are neither evaluated nor passed. Evaluation stops at the
// first failing argument, and every slot up to argc is freed afterwards. The node id is decoded
// into a function kind and an index.
int Code_CallFunction(CodeExecContext &c, const CodeNode &node, ScriptValue *result) {
    ScriptValue args[kArgumentSlotCount]{};
    const int argc = node.childCount < kArgumentSlotCount ? node.childCount : kArgumentSlotCount;
    int code = kCodeNormal;
    for (int i = 0; i < argc && code == kCodeNormal; ++i)
        code = Code_Evaluate(c, node.children[i], &args[i]);
    if (code == kCodeNormal) {
        const VMFunctionRef ref = VM_DecodeFunctionId(node.id);
        switch (ref.kind) {
        case VMFunctionKind::Extension:
            if (!VM_Services().CallExtension(ref.index, c.self, c.other, argc, args, *result))
                code = kCodeError;
            break;
        case VMFunctionKind::Script:
            if (!VM_Services().PerformScript(ref.index, c.self, c.other, argc, args, *result))
                code = kCodeError;
            break;
        case VMFunctionKind::Builtin:
            // A builtin index out of range or with no function leaves the result released and
            // still counts as success.
            ScriptValue_Release(*result);
            if (ref.index >= 0 && ref.index < FunctionTable.count &&
                FunctionTable.entries[ref.index].function != nullptr)
                FunctionTable.entries[ref.index].function(*result, c.self, c.other, argc, args);
            break;
        }
    }
    for (int i = 0; i < argc; ++i)
        ScriptValue_Free(&args[i]);
    return code;
}

// Child 0 is the condition, child 1 the then branch, and the optional child 2 the else branch.
int Code_ExecuteIf(CodeExecContext &c, const CodeNode &node, ScriptValue *result) {
    double test = 0;
    if (Condition(c, node.children[0], "Expression expected", test) != 0)
        return kCodeError;
    if (test > 0.5)
        return Code_ExecuteStatement(c, node.children[1], result);
    return node.childCount > 2 ? Code_ExecuteStatement(c, node.children[2], result) : kCodeNormal;
}

// The condition is tested before every pass, so a false start runs the body zero times.
int Code_ExecuteWhile(CodeExecContext &c, const CodeNode &node, ScriptValue *result) {
    for (;;) {
        double test = 0;
        if (Condition(c, node.children[0], "bool expression expected", test) != 0)
            return kCodeError;
        if (!LoopHolds(test))
            return kCodeNormal;
        int code = Code_ExecuteStatement(c, node.children[1], result);
        if (!LoopGoesOn(code))
            return code;
    }
}

// The body runs first, and the loop ends once the condition holds, which is the reverse of while.
int Code_ExecuteDoUntil(CodeExecContext &c, const CodeNode &node, ScriptValue *result) {
    for (;;) {
        int code = Code_ExecuteStatement(c, node.children[0], result);
        if (!LoopGoesOn(code))
            return code;
        double test = 0;
        if (Condition(c, node.children[1], "bool expression expected", test) != 0)
            return kCodeError;
        if (LoopHolds(test))
            return kCodeNormal;
    }
}

// The children are: 0 the initialiser, 1 the condition, 2 the step, 3 the body. The step runs
// after the body. A continue reaches the step, because LoopGoesOn turns it into normal; a break
// skips the step.
int Code_ExecuteFor(CodeExecContext &c, const CodeNode &node, ScriptValue *result) {
    if (int code = Code_ExecuteStatement(c, node.children[0], result); code != kCodeNormal)
        return code;
    for (;;) {
        double test = 0;
        if (Condition(c, node.children[1], "Expression expected", test) != 0)
            return kCodeError;
        if (!LoopHolds(test))
            return kCodeNormal;
        int code = Code_ExecuteStatement(c, node.children[3], result);
        if (!LoopGoesOn(code))
            return code;
        if (code = Code_ExecuteStatement(c, node.children[2], result); code != kCodeNormal)
            return code;
    }
}

// The count is evaluated once, before the first pass. A count that rounds to zero or below runs
// the body zero times.
int Code_ExecuteRepeat(CodeExecContext &c, const CodeNode &node, ScriptValue *result) {
    ScriptValue count{};
    if (Code_Evaluate(c, node.children[0], &count) != 0) {
        ScriptValue_Free(&count);
        return kCodeError;
    }
    if (IsString(count)) {
        ScriptValue_Free(&count);
        return Fail(c, node.children[0], "Repeat count must be a number");
    }
    const int64_t times = Real_RoundInt64(count.real);
    for (int64_t i = 0; i < times; ++i) {
        int code = Code_ExecuteStatement(c, node.children[1], result);
        if (!LoopGoesOn(code))
            return code;
    }
    return kCodeNormal;
}

// Runs the body with self the instance and other the former self; both come back afterwards.
int Code_ExecuteAs(CodeExecContext &c, CInstance *instance, const CodeNode &body, ScriptValue *result) {
    CInstance *self = c.self;
    CInstance *other = c.other;
    c.other = c.self;
    c.self = instance;
    const int code = Code_ExecuteStatement(c, body, result);
    c.self = self;
    c.other = other;
    return code;
}

// Carries the run into the instance walk's callback; `code` holds the status of the last body run.
struct WithWalk {
    CodeExecContext *context;
    const CodeNode *body;
    ScriptValue *result;
    IVariableInstances *instances;
    int code;
};

// Destroyed and deactivated instances are skipped and the walk goes on. Returning false stops the
// walk on break, exit or error, with break already turned into normal.
bool WithVisit(CInstance *instance, void *pointer) {
    auto *walk = static_cast<WithWalk *>(pointer);
    if (walk->instances->IsDestroyed(instance) || walk->instances->IsDeactivated(instance))
        return true;
    walk->code = Code_ExecuteAs(*walk->context, instance, *walk->body, walk->result);
    return LoopGoesOn(walk->code);
}

// local and global are rejected. self, or an unqualified target, runs once for self, and other
// runs once for other. An instance id runs for that instance if it is found. all, or an object
// index of zero or more, walks the room or object list. Any other negative value runs nothing and
// succeeds.
int Code_ExecuteWith(CodeExecContext &c, const CodeNode &node, ScriptValue *result) {
    ScriptValue value{};
    if (Code_Evaluate(c, node.children[0], &value) != 0) {
        ScriptValue_Free(&value);
        return kCodeError;
    }
    if (IsString(value)) {
        ScriptValue_Free(&value);
        return Fail(c, node.children[0], "Object id expected");
    }
    const int32_t target = Real_RoundInt32(value.real);
    const CodeNode &body = node.children[1];
    int code = kCodeNormal;
    switch (target) {
    case VMTarget_Local:
        return Fail(c, node, "Cannot use local in with statement.");
    case VMTarget_Global:
        return Fail(c, node, "Cannot use global in with statement.");
    case VMTarget_Self:
    case VMTarget_Unqualified:
        code = Code_ExecuteAs(c, c.self, body, result);
        break;
    case VMTarget_Other:
        code = Code_ExecuteAs(c, c.other, body, result);
        break;
    default:
        if (target >= VMTarget_FirstInstanceId) {
            if (CInstance *instance = VM_WithFindInstance(target))
                code = Code_ExecuteAs(c, instance, body, result);
        } else if (target == VMTarget_All || target >= 0) {
            // The list itself is walked, so instances made or removed by the body count as the
            // list holds them at each step.
            IVariableInstances &instances = Variable_Instances();
            WithWalk walk{&c, &body, result, &instances, kCodeNormal};
            instances.Walk(target == VMTarget_All ? InstanceList::Room : InstanceList::Object, target,
                           WithVisit, &walk);
            code = walk.code;
        }
        break;
    }
    // Called only for its effect on `code`: a break or continue from the last body run ends the
    // with as normal, while exit and error pass up.
    LoopGoesOn(code);
    return code;
}

// The kinds must match, so a string never equals a number. Strings compare by their characters.
// Values that are neither strings nor reals never match.
bool SameCase(const ScriptValue &a, const ScriptValue &b) {
    if (ScriptValue_Kind(a) != ScriptValue_Kind(b))
        return false;
    if (IsString(a))
        return std::strcmp(ScriptValue_Chars(a), ScriptValue_Chars(b)) == 0;
    return ScriptValue_Kind(a) == kKindReal && a.real == b.real;
}

bool IsLabel(const CodeNode &node) {
    return node.kind == Node_Case || node.kind == Node_ConstantCase || node.kind == Node_Default;
}

// Child 0 is the value; the later children are labels and statements in one flat list. The search
// stops at the first default it meets, so a default placed before a matching case is taken. If
// nothing matches and there is no default, nothing runs.
int Code_ExecuteSwitch(CodeExecContext &c, const CodeNode &node, ScriptValue *result) {
    ScriptValue value{};
    if (Code_Evaluate(c, node.children[0], &value) != 0) {
        ScriptValue_Free(&value);
        return kCodeError;
    }
    int32_t start = node.childCount;
    int code = kCodeNormal;
    for (int32_t i = 1; i < node.childCount && code == kCodeNormal; ++i) {
        const CodeNode &label = node.children[i];
        if (label.kind == Node_Default) {
            start = i;
            break;
        }
        if (!IsLabel(label) || label.childCount < 1)
            continue;
        ScriptValue caseValue{};
        code = Code_Evaluate(c, label.children[0], &caseValue);
        // An error while evaluating a case value ends the search, and the statement loop below
        // then does not run.
        const bool match = code == kCodeNormal && SameCase(value, caseValue);
        ScriptValue_Free(&caseValue);
        if (match) {
            start = i;
            break;
        }
    }
    ScriptValue_Free(&value);
    // Execution starts after the chosen label and skips any later labels, so control falls through
    // the cases that follow. A break ends the switch normally; a continue is passed to an
    // enclosing loop.
    for (int32_t i = start + 1; i < node.childCount && code == kCodeNormal; ++i) {
        if (IsLabel(node.children[i]))
            continue;
        ScriptValue_Release(*result);
        code = Code_ExecuteStatement(c, node.children[i], result);
    }
    if (code == kCodeBreak)
        code = kCodeNormal;
    return code;
}

// Declares each child's id global. From then on, reads and writes with the default target go to
// the global.
int Code_ExecuteGlobalVar(const CodeNode &node) {
    for (int32_t i = 0; i < node.childCount; ++i)
        Variable_DeclareGlobal(node.children[i].id);
    return kCodeNormal;
}

// Marks the outermost tree run's place on the machine stack for the depth check.
class StackBase {
public:
    // Only the run that finds no base records one and clears it. Code_ExecuteTree runs nested
    // through script calls keep the outermost base, so depth is measured over the whole nesting.
    StackBase() : m_outermost(g_stackBase == 0) {
        if (m_outermost)
            g_stackBase = StackHere();
    }
    ~StackBase() {
        if (m_outermost)
            g_stackBase = 0;
    }
    StackBase(const StackBase &) = delete;
    // Not copyable, so that two objects cannot both clear the same base.
    StackBase &operator=(const StackBase &) = delete;

private:
    bool m_outermost;
};

} // namespace

// A missing root or an empty program succeeds without running anything. Any other root must be a
// statement list.
int Code_ExecuteProgram(CodeExecContext &c, const CodeNode *root, ScriptValue *result) {
    if (root == nullptr || root->kind == Node_EmptyProgram)
        return kCodeNormal;
    if (root->kind != Node_List)
        return Fail(c, *root, "This is not a program.");
    return Code_ExecuteBlock(c, *root, result);
}

int Code_ExecuteStatement(CodeExecContext &c, const CodeNode &node, ScriptValue *result) {
    // The depth check runs at every statement, and Code_Evaluate makes it at every expression, so
    // deep recursion through scripts or with bodies is caught wherever it happens.
    if (TooDeep(c, node))
        return kCodeError;
    switch (node.kind) {
    case Node_Call:
        return Code_CallFunction(c, node, result);
    case Node_If:
        return Code_ExecuteIf(c, node, result);
    case Node_While:
        return Code_ExecuteWhile(c, node, result);
    case Node_DoUntil:
        return Code_ExecuteDoUntil(c, node, result);
    case Node_For:
        return Code_ExecuteFor(c, node, result);
    case Node_Repeat:
        return Code_ExecuteRepeat(c, node, result);
    case Node_Exit:
        return kCodeExit;
    case Node_Break:
        return kCodeBreak;
    case Node_Continue:
        return kCodeContinue;
    case Node_With:
        return Code_ExecuteWith(c, node, result);
    case Node_Return:
        if (node.childCount < 1)
            return kCodeExit;
        // The returned value is left in result, and exit then ends the run.
        return Code_Evaluate(c, node.children[0], result) == 0 ? kCodeExit : kCodeError;
    case Node_Switch:
        return Code_ExecuteSwitch(c, node, result);
    case Node_Case:
    case Node_ConstantCase:
        return Fail(c, node, "Case statement only allowed inside switch statement.");
    case Node_Default:
        return Fail(c, node, "Default statement only allowed inside switch statement.");
    // var declares nothing at run time; the local list appears on the first local store.
    case Node_Var:
        return kCodeNormal;
    case Node_GlobalVar:
        return Code_ExecuteGlobalVar(node);
    case Node_Assignment:
        return Code_ExecuteAssignment(c, node);
    case Node_List:
        return Code_ExecuteBlock(c, node, result);
    default:
        return Fail(c, node, "Statement expected.");
    }
}

int Code_Evaluate(CodeExecContext &c, const CodeNode &node, ScriptValue *out) {
    if (TooDeep(c, node))
        return kCodeError;
    switch (node.kind) {
    case Node_Unary:
        // The operand is evaluated into `out`, and the operator then transforms it there.
        if (node.childCount < 1 || Code_Evaluate(c, node.children[0], out) != 0)
            return kCodeError;
        return Code_UnaryOp(Site(c, node), node.id, out) ? kCodeNormal : kCodeError;
    case Node_Binary: {
        if (node.childCount < 2)
            return Fail(c, node, "(Sub-)expression expected.");
        // Both sides always: there is no short cut for && and ||.
        const int left = Code_Evaluate(c, node.children[0], out);
        ScriptValue right{};
        // The left side goes into `out` and the right side into a temporary; Code_BinaryOp
        // combines the two into `out`.
        const int code = left == 0 ? Code_Evaluate(c, node.children[1], &right) : kCodeError;
        const bool ok = code == 0 && Code_BinaryOp(Site(c, node), node.id, out, &right);
        ScriptValue_Free(&right);
        return ok ? kCodeNormal : kCodeError;
    }
    case Node_Variable:
    case Node_TargetVariable: {
        VariableRef ref;
        if (Code_GetArrayIndex(c, node, ref) != 0)
            return kCodeError;
        return Code_GetVariable(c, node, ref, out);
    }
    case Node_Constant:
        ScriptValue_Copy(out, &node.value);
        return kCodeNormal;
    case Node_Call:
        return Code_CallFunction(c, node, out);
    default:
        return Fail(c, node, "(Sub-)expression expected.");
    }
}

// The checks come in order. Non-compiled code fails. A constant needs no instances and is copied
// straight into result. Any other kind needs both instances.
bool Code_ExecuteTree(CInstance *self, CInstance *other, CCode *code, ScriptValue *result) {
    if (!code->IsCompiled()) {
        Error_Compile(code, 0, "Internal Error: Executing non-compiled code->");
        return false;
    }
    if (code->Kind() == kCodeKindConstant) {
        ScriptValue_Copy(result, &code->Constant());
        return true;
    }
    if (self == nullptr || other == nullptr) {
        Error_Compile(code, 0, "Internal Error: Executing code for nil instance.");
        return false;
    }
    CodeExecContext context{self, other, nullptr, code};
    ScriptValue_Release(*result);
    // Marks the stack base for the depth check when this is the outermost tree run.
    StackBase base;
    int status = kCodeNormal;
    if (code->Kind() == kCodeKindProgram)
        status = Code_ExecuteProgram(context, code->Tree(), result);
    else if (code->Tree() != nullptr)
        status = Code_Evaluate(context, *code->Tree(), result);
    // The locals made by var stores live only for this run.
    delete context.locals;
    // exit, and a stray break or continue, all count as success; only an error fails.
    return status != kCodeError;
}
