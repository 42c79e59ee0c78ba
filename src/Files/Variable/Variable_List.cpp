// CVariableList: variables by id in 64 buckets, with the process-wide free-node list.
#include "Files/Base/Console.h"
#include "Files/Variable/Variable_Main.h"
#include "Files/Variable/Variable_Stream.h"
#include "Platform/MemoryManager.h"

#include <string>

uint8_t Variable_UnsetIsError = 0;

namespace {

// Nodes given up by any list, linked through chainNext. It lives as long as the process.
VariableNode *g_freeNodes = nullptr;

VariableNode *TakeNode() {
    VariableNode *node = g_freeNodes;
    if (node == nullptr)
        return new VariableNode{};
    g_freeNodes = node->chainNext;
    *node = VariableNode{};
    return node;
}

// A real is copied as ScriptValue_Copy would copy it, without its general path: most reads and
// writes of a running game move one whole real into or out of a real.
bool BothReals(const ScriptValue &a, const ScriptValue &b) {
    return ScriptValue_Kind(a) == kKindReal && ScriptValue_Kind(b) == kKindReal;
}

void CopyReal(ScriptValue &dest, const ScriptValue &source) {
    dest.kind = source.kind;
    dest.string = nullptr;
    dest.real = source.real;
}

} // namespace

VariableNode *CVariableList::s_noBuckets[kBuckets] = {};

CVariableList::CVariableList() : m_buckets(s_noBuckets), m_chain(nullptr), m_count(0) {}

CVariableList::~CVariableList() {
    Clear();
    if (m_buckets != s_noBuckets)
        delete[] m_buckets;
}

void CVariableList::Clear() {
    // Only the buckets that hold a node are emptied: a script call's locals are cleared on every
    // return, mostly with a few variables or none.
    VariableNode *node = m_chain;
    while (node != nullptr) {
        VariableNode *next = node->chainNext;
        ScriptValue_Free(&node->value);
        m_buckets[node->id & (kBuckets - 1)] = nullptr;
        node->chainNext = g_freeNodes;
        g_freeNodes = node;
        node = next;
    }
    m_chain = nullptr;
    m_count = 0;
}

VariableNode *CVariableList::Find(int id) const {
    for (VariableNode *node = m_buckets[id & (kBuckets - 1)]; node != nullptr; node = node->bucketNext)
        if (node->id == id)
            return node;
    return nullptr;
}

VariableNode *CVariableList::Add(int id) {
    if (m_buckets == s_noBuckets)
        m_buckets = new VariableNode *[kBuckets]();
    VariableNode *node = TakeNode();
    node->id = id;
    VariableNode *&head = m_buckets[id & (kBuckets - 1)];
    node->bucketNext = head;
    head = node;
    node->chainNext = m_chain;
    m_chain = node;
    ++m_count;
    return node;
}

bool CVariableList::GetVar(int id, int index, ScriptValue *out) {
    IndexFailure.flag = 0;
    if (VariableNode *node = Find(id)) {
        if (index == kWholeValue && BothReals(node->value, *out)) {
            CopyReal(*out, node->value);
            return true;
        }
        return ScriptValue_GetElement(out, &node->value, index);
    }
    ScriptValue_Free(out);
    out->kind = kKindReal;
    out->string = nullptr;
    if (Variable_UnsetIsError != 0) {
        out->real = kUnsetVariableMarker;
        return false;
    }
    out->real = 0.0;
    return true;
}

void CVariableList::SetVar(int id, int index, const ScriptValue *value) {
    IndexFailure.flag = 0;
    VariableNode *node = Find(id);
    if (node == nullptr)
        node = Add(id);
    if (index == kWholeValue && BothReals(node->value, *value))
        CopyReal(node->value, *value);
    else
        ScriptValue_SetElement(&node->value, value, index);
}

void CVariableList::TakeVar(int id, int index, ScriptValue *value) {
    if (index != kWholeValue || ScriptValue_Kind(*value) != kKindString) {
        SetVar(id, index, value);
        ScriptValue_Release(*value);
        return;
    }
    IndexFailure.flag = 0;
    VariableNode *node = Find(id);
    if (node == nullptr)
        node = Add(id);
    ScriptValue_Free(&node->value);
    node->value.kind = value->kind;
    node->value.string = value->string;
    node->value.real = 0.0;
    *value = ScriptValue{};
}

void CVariableList::Create(int id) {
    if (Find(id) == nullptr)
        Add(id);
}

void CVariableList::Assign(const CVariableList &other) {
    // Clearing first would empty both when they are one list.
    if (&other == this)
        return;
    Clear();
    other.ForEach([this](int id, const ScriptValue &value) { ScriptValue_Assign(&Add(id)->value, &value); });
}

void CVariableList::Save(IVariableWriter &writer) const {
    writer.WriteInt32(m_count);
    ForEach([&writer](int id, const ScriptValue &value) {
        writer.WriteString(Variable_GetName(id));
        writer.WriteValue(value);
    });
}

bool CVariableList::Load(IVariableReader &reader) {
    Clear();
    int32_t count = 0;
    if (!reader.ReadInt32(count))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        char *name = nullptr;
        if (!reader.ReadString(name))
            return false;
        int id = Variable_FindUser(name);
        bool read;
        if (id >= 0) {
            // A name saved twice keeps its last value rather than getting a second node.
            VariableNode *node = Find(id);
            if (node == nullptr)
                node = Add(id);
            ScriptValue_Free(&node->value);
            node->value = ScriptValue{};
            read = reader.ReadValue(node->value);
        } else {
            DebugConsole.Output("WARNING: Load game failed to find variable \"%s\"\n",
                                name != nullptr ? name : "");
            ScriptValue discarded{};
            read = reader.ReadValue(discarded);
            ScriptValue_Free(&discarded);
        }
        MemoryManager::Free(name);
        if (!read)
            return false;
    }
    return true;
}

void CVariableList::Dump(tagIConsole &console) const {
    // Decided here: a value is dumped in its text form (the one string() gives).
    ForEach([&console](int id, const ScriptValue &value) {
        console.Output("%s(%d) = %s\n", Variable_GetName(id), id, ScriptValue_Text(value).c_str());
    });
}
