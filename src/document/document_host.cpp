#include "document/document_host.h"

namespace {
DocumentHost g_host;
}

uint32_t window_background_color = 0x00808080;

void SetDocumentHost(const DocumentHost& host) { g_host = host; }
const DocumentHost& GetDocumentHost() { return g_host; }
