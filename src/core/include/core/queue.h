#pragma once
// Intrusive queues: circular doubly linked rings whose links sit at the very start of each
// element, owned by a head of the same shape. Nothing here allocates.
//
// Also the handle-based form for elements in relocatable handle blocks, and the small classic
// object record (Queue, window_obj) whose procedures are reached through slots in the record,
// used for the application's list of document windows.

// Links first, next before prev: the rest of the program casts an element to its queue.
struct queue {
    queue* next;
    queue* prev;
};

void initqueue(queue* head);
// Links element directly after `after` (after the head: at the front; after head->prev: at the
// end). Null arguments are ignored.
void insqueue(queue* after, queue* element);
void insqueue(void* after, void* element);
// Unlinks element; its own links keep their old values until it is re-inserted or re-initialised.
void remqueue(queue* element);
void remqueue(void* element);
// Reverses the whole ring in place (nothing for a null or zero-filled head).
void invertqueue(queue* head);
// True for a null head, an initialised empty head, or a zero-filled head never initialised.
bool emptyqueue(queue* head);
// Elements on the ring (0 for a null or zero-filled head).
int countqueue(queue* head);

// ---- Handle-based queues ----
// The block of every handle in the ring begins with these two handles. All access goes through
// the master pointers, so blocks may move between calls.
struct h_queue {
    h_queue** next;
    h_queue** prev;
};

void h_initqueue(h_queue** head);
void h_insqueue(void* head, void* element); // nothing when either handle is null
void h_remqueue(void* element);             // nothing when the handle is null
bool h_emptyqueue(h_queue** head);
int h_countqueue(h_queue** head); // 0 for a null head or a zero-filled block

// ---- Classic object records ----
struct OpaqueWindowPtr; // the platform window, only ever handled by pointer

struct Queue : queue {
    unsigned int kind_bits; // 1 queue, 2 window, 8 document window
    void (*InsQueue)(Queue* self, Queue* after, Queue* element);
    void (*RemQueue)(Queue* self, Queue* element);
    void (*InitQueue)(Queue* self, Queue* head);
    bool (*EmptyQueue)(Queue* self, Queue* head);
    int (*CountQueue)(Queue* self, Queue* head);
};

struct window_obj : Queue {
    OpaqueWindowPtr* window;
    void (*Init)(window_obj* self, OpaqueWindowPtr* window);
    void (*Destroy)(window_obj* self);
    // Creators may allocate more room after these fields for their own use.
};

// The application-wide list of window objects, created at start-up by the application shell
// (a pointer block blessed as kind 1 and initialised through its own InitQueue slot).
extern Queue* windows;

void Q__InitQueue(Queue* self, Queue* head);
void Q__InsQueue(Queue* self, Queue* after, Queue* element);
void Q__RemQueue(Queue* self, Queue* element);
bool Q__EmptyQueue(Queue* self, Queue* head);
int Q__CountQueue(Queue* self, Queue* head);

// Stores the window, asks the current tool to stop its action, and appends self to `windows`
// (nothing is linked while `windows` does not exist yet).
void WIN__Init(window_obj* self, OpaqueWindowPtr* window);
// Takes self out of whatever list it is in.
void WIN__Destroy(window_obj* self);

// Fills the kind and procedure slots of a freshly allocated record: kind 1 a Queue, kinds 2 and 8
// a window_obj; any other kind only clears kind_bits. Links and window are not touched.
void blessD(void* object, int kind);
bool member(void* object, int bits);
// True when the window shows a document's edit area.
bool is_editing_window(OpaqueWindowPtr* window);

// ---- Doors to later modules ----
// What the window-object helpers need of the tools and of the document windows; the application
// installs them at start-up. A null member keeps the default.
struct WindowListHost {
    // Ends whatever action the current tool has in progress (default: nothing to stop).
    void (*stopToolAction)() = nullptr;
    // Whether EditArea::GetFromWindow finds a document for the window (default: never).
    bool (*hasEditArea)(OpaqueWindowPtr* window) = nullptr;
};
void SetWindowListHost(const WindowListHost& host);
