#include "platform/tablet_driver.h"

#include <cstring>

namespace Vimbo::Tessary::Utility::KV {
namespace {

constexpr uint32_t Code(char const (&s)[5]) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(s[2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(s[3]));
}

constexpr uint32_t kDrvr = Code("Drvr"), kTblt = Code("Tblt"), kTcap = Code("Tcap"), kTran = Code("Tran"),
                   kButn = Code("Butn"), kCTxt = Code("CTxt"), kProp = Code("prop"), kIndx = Code("indx"),
                   kID = Code("ID  ");

TabletDriverTransport g_transport = nullptr;

int Send(TTabletDriverRequest const& request, TTabletDriverReply& reply) {
    // Without a driver the request has nobody to go to.
    return g_transport ? g_transport(request, reply) : kProcNotFound;
}

std::vector<unsigned char> BigEndian32(uint32_t v) {
    return {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
            static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
}

bool ReadUInt32(TTabletDriverReply const& reply, uint32_t& out) {
    if (reply.directObject.size() != 4) return false;
    auto const& d = reply.directObject;
    out = (uint32_t{d[0]} << 24) | (uint32_t{d[1]} << 16) | (uint32_t{d[2]} << 8) | d[3];
    return true;
}

std::vector<TAEObjectStep> ContextProperty(uint32_t contextID, uint32_t attribute) {
    return {{kCTxt, kID, contextID}, {kProp, kProp, attribute}};
}

}  // namespace

void SetTabletDriverTransport(TabletDriverTransport transport) { g_transport = transport; }

int GetTabletDriverTarget(AEDesc* target) {
    if (!target) return -50;
    target->descriptorType = Code("sign");
    target->data = BigEndian32(kTabletDriverSignature);
    return 0;
}

std::vector<TAEObjectStep> TabletObjectChain(TAEObject const& o, uint32_t attribute) {
    std::vector<TAEObjectStep> chain{{kDrvr, kIndx, 1}};
    if (o.objectClass != kDrvr) {
        chain.push_back({kTblt, kIndx, o.tabletIndex});
        if (o.objectClass != kTblt) {
            chain.push_back({kTcap, kIndx, o.tcapIndex});
            if (o.objectClass != kTcap) {
                if (o.objectClass == kButn) chain.push_back({kTran, kIndx, o.tranIndex});
                if (o.objectClass == kTran) {
                    chain.push_back({kTran, kIndx, o.tranIndex});
                } else {
                    chain.push_back({o.objectClass, kIndx, o.elementIndex});
                }
            }
        }
    }
    chain.push_back({kProp, kProp, attribute});
    return chain;
}

std::vector<TAEObjectStep> TabletCountContainer(TAEObject const& o) {
    std::vector<TAEObjectStep> chain;
    if (o.objectClass == kDrvr) return chain;  // the null container
    chain.push_back({kDrvr, kIndx, 1});
    if (o.objectClass != kTblt) {
        chain.push_back({kTblt, kIndx, o.tabletIndex});
        if (o.objectClass != kTcap) {
            chain.push_back({kTcap, kIndx, o.tcapIndex});
            if (o.objectClass == kButn) chain.push_back({kTran, kIndx, o.tranIndex});
        }
    }
    return chain;
}

int ResendLastTabletEventofType(uint32_t eventType) {
    TTabletDriverRequest r;
    r.eventClass = Code("Wacm");
    r.eventID = Code("WSnd");
    r.dataType = Code("enum");
    r.data = BigEndian32(eventType);
    TTabletDriverReply reply;
    return Send(r, reply);
}

int CreateWacomContextForTablet(uint32_t tabletIndex, uint32_t* contextID) {
    TTabletDriverRequest r;
    r.eventClass = Code("core");
    r.eventID = Code("crel");
    r.objectClass = kCTxt;
    r.insertHere = {{kDrvr, kIndx, 1}, {kTblt, kIndx, tabletIndex}};
    TTabletDriverReply reply;
    if (int err = Send(r, reply)) return err;
    uint32_t id = 0;
    if (!ReadUInt32(reply, id)) return -1701;  // no direct object in the reply
    if (contextID) *contextID = id;
    return 0;
}

int DestoryWacomContext(uint32_t contextID) {
    TTabletDriverRequest r;
    r.eventClass = Code("core");
    r.eventID = Code("delo");
    r.directObject = {{kCTxt, kID, contextID}};
    TTabletDriverReply reply;
    return Send(r, reply);
}

int SetData_ofSize_ofType_ofContext_ForAttribute(void const* data, uint32_t size, uint32_t dataType,
                                                 uint32_t contextID, uint32_t attribute) {
    if (!data) return -1;
    TTabletDriverRequest r;
    r.eventClass = Code("core");
    r.eventID = Code("setd");
    r.directObject = ContextProperty(contextID, attribute);
    r.dataType = dataType;
    auto const* bytes = static_cast<unsigned char const*>(data);
    r.data.assign(bytes, bytes + size);
    TTabletDriverReply reply;
    return Send(r, reply);
}

static int GetData(void* buffer, uint32_t size, uint32_t dataType, std::vector<TAEObjectStep> object) {
    TTabletDriverRequest r;
    r.eventClass = Code("core");
    r.eventID = Code("getd");
    r.returnType = dataType;
    r.directObject = std::move(object);
    TTabletDriverReply reply;
    if (int err = Send(r, reply)) return err;
    if (reply.directObject.empty()) return -1701;  // no direct object in the reply
    size_t n = reply.directObject.size() < size ? reply.directObject.size() : size;
    if (n) std::memcpy(buffer, reply.directObject.data(), n);
    return 0;
}

int GetData_ofSize_ofType_ofContext_ForAttribute(void* buffer, uint32_t size, uint32_t dataType,
                                                 uint32_t contextID, uint32_t attribute) {
    if (!buffer) return -1;
    return GetData(buffer, size, dataType, ContextProperty(contextID, attribute));
}

int GetData_ofSize_ofType_ofTabletObject_ForAttribute(void* buffer, uint32_t size, uint32_t dataType,
                                                      TAEObject const* object, uint32_t attribute) {
    if (!buffer) return -1;
    if (!object) return -50;
    return GetData(buffer, size, dataType, TabletObjectChain(*object, attribute));
}

int CountTabletObjects(TAEObject const* object, uint32_t* count) {
    if (!count) return -1;
    if (!object) return -50;
    TTabletDriverRequest r;
    r.eventClass = Code("core");
    r.eventID = Code("cnte");
    r.objectClass = object->objectClass;
    r.directObject = TabletCountContainer(*object);
    TTabletDriverReply reply;
    if (int err = Send(r, reply)) return err;
    uint32_t n = 0;
    if (!ReadUInt32(reply, n)) return -1701;
    *count = n;
    return 0;
}

int GetNumberOfTabletsAttached(uint32_t& count) {
    TAEObject o;
    o.objectClass = kTblt;
    return CountTabletObjects(&o, &count);
}

}  // namespace Vimbo::Tessary::Utility::KV
