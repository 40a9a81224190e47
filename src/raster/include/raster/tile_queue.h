#pragma once
// Node of an intrusive circular doubly linked list: `next` then `prev`, at the start of the
// linked record. Used by the tile lists when the core list header is not available.
#if __has_include("core/queue.h")
#include "core/queue.h"
#else
struct queue {
    queue* next;
    queue* prev;
};
inline void initqueue(queue* head) { head->next = head->prev = head; }
inline void insqueue(queue* after, queue* element) {
    element->next = after->next;
    element->prev = after;
    after->next->prev = element;
    after->next = element;
}
inline void remqueue(queue* element) {
    element->prev->next = element->next;
    element->next->prev = element->prev;
}
#endif
