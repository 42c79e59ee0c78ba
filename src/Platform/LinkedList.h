// SLinkedList: a doubly linked list of pointers whose nodes come from a pool of the list type's
// (the objects' instance lists, which gain and lose a node with every instance).
#pragma once

#include "Platform/BlockPool.h"

#include <cstdint>

template <typename T> struct SLinkedListNode {
    SLinkedListNode *next;
    SLinkedListNode *prev;
    T *value;
};

// New values go to the tail, so a walk from the head meets them in the order they were added.
// The list never owns its values; Clear only frees the nodes.
template <typename T> class SLinkedList {
public:
    SLinkedList() = default;
    ~SLinkedList() { Clear(); }
    SLinkedList(const SLinkedList &) = delete;
    SLinkedList &operator=(const SLinkedList &) = delete;

    SLinkedListNode<T> *Add(T *value);         // the new node, valid until it is removed
    bool Remove(const T *value);               // the first node holding it; false when there is none
    void RemoveNode(SLinkedListNode<T> *node); // a node of this list, in constant time
    void Clear();                              // every node freed; the values are untouched
    // Hands each value to `release` (which may free it), then frees every node.
    template <typename Release> void Clear(Release release);

    SLinkedListNode<T> *Head() const { return m_head; }
    SLinkedListNode<T> *Tail() const { return m_tail; }
    int32_t Count() const { return m_count; }

private:
    static inline BlockPool s_nodes{sizeof(SLinkedListNode<T>), alignof(SLinkedListNode<T>)};

    SLinkedListNode<T> *m_head = nullptr;
    SLinkedListNode<T> *m_tail = nullptr;
    int32_t m_count = 0;
};

template <typename T> SLinkedListNode<T> *SLinkedList<T>::Add(T *value) {
    auto *node = static_cast<SLinkedListNode<T> *>(s_nodes.Take());
    node->next = nullptr;
    node->prev = m_tail;
    node->value = value;
    if (m_tail != nullptr)
        m_tail->next = node;
    else
        m_head = node;
    m_tail = node;
    ++m_count;
    return node;
}

template <typename T> bool SLinkedList<T>::Remove(const T *value) {
    for (SLinkedListNode<T> *node = m_head; node != nullptr; node = node->next) {
        if (node->value != value)
            continue;
        (node->prev != nullptr ? node->prev->next : m_head) = node->next;
        (node->next != nullptr ? node->next->prev : m_tail) = node->prev;
        s_nodes.Give(node);
        --m_count;
        return true;
    }
    return false;
}

template <typename T> void SLinkedList<T>::RemoveNode(SLinkedListNode<T> *node) {
    (node->prev != nullptr ? node->prev->next : m_head) = node->next;
    (node->next != nullptr ? node->next->prev : m_tail) = node->prev;
    s_nodes.Give(node);
    --m_count;
}

template <typename T> void SLinkedList<T>::Clear() {
    Clear([](T *) {});
}

template <typename T> template <typename Release> void SLinkedList<T>::Clear(Release release) {
    // Unlinked first, so a release that looks at this list finds it empty.
    SLinkedListNode<T> *node = m_head;
    m_head = m_tail = nullptr;
    m_count = 0;
    while (node != nullptr) {
        SLinkedListNode<T> *next = node->next;
        release(node->value);
        s_nodes.Give(node);
        node = next;
    }
}
