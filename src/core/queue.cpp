#include "core/queue.h"

#include "host/door_ledger.h"
#include <utility>

namespace {

void NoToolAction() {}
bool NoEditArea(OpaqueWindowPtr*) {
    return false;
}

WindowListHost g_host{&NoToolAction, &NoEditArea};

inline h_queue* Block(void* handle) {
    return *static_cast<h_queue**>(handle);
}

} // namespace

Queue* windows = nullptr;

void initqueue(queue* head) {
    head->next = head->prev = head;
}

void insqueue(queue* after, queue* element) {
    if (!after || !element) return;
    queue* next = after->next;
    element->next = next;
    element->prev = after;
    after->next = element;
    next->prev = element;
}

void insqueue(void* after, void* element) {
    insqueue(static_cast<queue*>(after), static_cast<queue*>(element));
}

void remqueue(queue* element) {
    if (!element) return;
    element->prev->next = element->next;
    element->next->prev = element->prev;
}

void remqueue(void* element) {
    remqueue(static_cast<queue*>(element));
}

void invertqueue(queue* head) {
    // A null or never-initialised head has no ring to turn around.
    if (!head || !head->next || !head->prev) return;
    for (queue* node = head->prev; node != head;) {
        queue* before = node->prev;
        std::swap(node->next, node->prev);
        node = before;
    }
    std::swap(head->next, head->prev);
}

bool emptyqueue(queue* head) {
    if (!head || head->next == head) return true;
    return head->next == nullptr && head->prev == nullptr;
}

int countqueue(queue* head) {
    // A head never initialised has no ring to follow.
    if (!head || !head->next) return 0;
    int count = 0;
    for (queue* node = head->next; node != head; node = node->next)
        ++count;
    return count;
}

void h_initqueue(h_queue** head) {
    (*head)->next = (*head)->prev = head;
}

void h_insqueue(void* head, void* element) {
    if (!head || !element) return;
    auto* after = static_cast<h_queue**>(head);
    auto* e = static_cast<h_queue**>(element);
    h_queue** next = (*after)->next;
    (*e)->next = next;
    (*e)->prev = after;
    (*after)->next = e;
    (*next)->prev = e;
}

void h_remqueue(void* element) {
    if (!element) return;
    h_queue* e = Block(element);
    (*e->prev)->next = e->next;
    (*e->next)->prev = e->prev;
}

bool h_emptyqueue(h_queue** head) {
    return !head || (*head)->next == head;
}

int h_countqueue(h_queue** head) {
    if (!head || !*head || !(*head)->next) return 0;
    int count = 0;
    for (h_queue** node = (*head)->next; node != head; node = (*node)->next)
        ++count;
    return count;
}

void Q__InitQueue(Queue*, Queue* head) {
    initqueue(head);
}

void Q__InsQueue(Queue*, Queue* after, Queue* element) {
    insqueue(after, element);
}

void Q__RemQueue(Queue*, Queue* element) {
    remqueue(element);
}

bool Q__EmptyQueue(Queue*, Queue* head) {
    return head->next == head;
}

int Q__CountQueue(Queue*, Queue* head) {
    return countqueue(head);
}

void WIN__Init(window_obj* self, OpaqueWindowPtr* window) {
    self->window = window;
    g_host.stopToolAction();
    // Before start-up has made the window list there is nothing to join.
    if (windows) self->InsQueue(self, static_cast<Queue*>(windows->prev), self);
}

void WIN__Destroy(window_obj* self) {
    self->RemQueue(self, self);
}

void blessD(void* object, int kind) {
    auto* q = static_cast<Queue*>(object);
    switch (kind) {
    case 1:
        q->kind_bits = 1;
        break;
    case 2:
        q->kind_bits = 3;
        break;
    case 8:
        q->kind_bits = 9;
        break;
    default:
        q->kind_bits = 0;
        return;
    }
    q->InsQueue = &Q__InsQueue;
    q->RemQueue = &Q__RemQueue;
    q->InitQueue = &Q__InitQueue;
    q->EmptyQueue = &Q__EmptyQueue;
    q->CountQueue = &Q__CountQueue;
    if (kind == 1) return;
    auto* w = static_cast<window_obj*>(q);
    w->Init = &WIN__Init;
    w->Destroy = &WIN__Destroy;
}

bool member(void* object, int bits) {
    return (static_cast<Queue*>(object)->kind_bits & static_cast<unsigned int>(bits)) != 0;
}

bool is_editing_window(OpaqueWindowPtr* window) {
    return g_host.hasEditArea(window);
}

void SetWindowListHost(const WindowListHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetWindowListHost");
    g_host.stopToolAction = host.stopToolAction ? host.stopToolAction : &NoToolAction;
    g_host.hasEditArea = host.hasEditArea ? host.hasEditArea : &NoEditArea;
}
