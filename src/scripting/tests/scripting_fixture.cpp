#include "scripting_fixture.h"

#include "core/rect.h"
#include "platform/kv_string.h"

namespace {
FakeScriptingHost g_fake;
}

FakeScriptingHost& fake() { return g_fake; }

void ScriptingTest::SetUp() {
    g_fake = FakeScriptingHost{};
    ScriptingHost host;
    host.error = [](const char* text) { g_fake.messages.push_back(text); };
    host.stop_alert = [](short n) -> short {
        g_fake.alerts.push_back(n);
        return 0;
    };
    host.stop_alert_text = [](short n, short, const TKVStringUTF8&, short) -> short {
        g_fake.alerts.push_back(n);
        return 0;
    };
    host.error_scripting = [](int n) { g_fake.scripting_errors.push_back(n); };
    host.current_document = []() { return g_fake.document; };
    host.is_selection = [](void*, bool* marquee) {
        *marquee = g_fake.marquee;
        return g_fake.selection;
    };
    host.selection_rect = [](void*, Rect* r) {
        r->top = g_fake.sel_top;
        r->left = g_fake.sel_left;
        r->bottom = g_fake.sel_bottom;
        r->right = g_fake.sel_right;
    };
    host.is_floating = [](void*) { return g_fake.floating; };
    host.session_finished = []() { ++g_fake.finished; };
    SetScriptingHost(host);
}

void ScriptingTest::TearDown() {
    for (session_channel* ch : readers_) session_free(ch);
    kill_all_sessions();
    SetScriptingHost(ScriptingHost{});
}

session_channel* ScriptingTest::reader_over(const std::vector<unsigned char>& bytes) {
    kept_.push_back(bytes);
    session_channel* ch = session_init(kChannelMemory, kept_.back().data(), kept_.back().size());
    readers_.push_back(ch);
    return ch;
}

std::vector<unsigned char> ScriptingTest::written(session_channel* ch) {
    auto* start = reinterpret_cast<unsigned char*>(*ch->buffer);
    return std::vector<unsigned char>(start, reinterpret_cast<unsigned char*>(ch->cursor));
}

std::vector<unsigned char> ScriptingTest::stored_header(token_header h) {
    std::vector<unsigned char> out(8);
    payload_to_stored(reinterpret_cast<char*>(&h), 8, kPayloadHeader, out.data());
    return out;
}
