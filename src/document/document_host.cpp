#include "document/document_host.h"
#include "host/door_ledger.h"

namespace {
DocumentHost g_host;
}

uint32_t window_background_color = 0x00808080;

void SetDocumentHost(const DocumentHost& host) {
    ::Vimbo::Tessary::Host::NoteDoorInstalled("SetDocumentHost");
    g_host = host;
}
const DocumentHost& GetDocumentHost() { return g_host; }
