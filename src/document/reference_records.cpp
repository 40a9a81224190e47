// Recording the script tokens of reference layers: free transform, commit, set transform, the
// shapes' duplicate transform and place.
#include <cstring>

#include "document/layer_host.h"
#include "document/reference_layers.h"
#include "document/script_tokens.h"

ref_trans dup_transform = identity_ref_trans(0, 0);

namespace {

constexpr short kPayloadExtendedType = 5;
constexpr int32_t kExtendedBytes = 12;

void put(session_channel* channel, const void* data, short length, short type) {
    const LayerHost& h = GetLayerHost();
    if (channel)
        h.token_put_inner(channel, data, length, type);
    else
        h.token_put(data, length, type);
}

void put_header(session_channel* channel, short token, int32_t payload) {
    const token_header_fields header{token, 0, static_cast<int32_t>(8 + payload)};
    put(channel, &header, 8, kTokenHeader);
}

void put_values(session_channel* channel, const ref_trans* t, bool source_zero) {
    int32_t v[12];
    std::memcpy(v, t, sizeof v);
    if (source_zero) v[0] = v[1] = 0;
    for (int32_t& x : v) put(channel, &x, 4, kTokenLong);
}

void put_short(session_channel* channel, int16_t v) { put(channel, &v, 2, kTokenShort); }
void put_double(session_channel* channel, double v) { put(channel, &v, 8, kPayloadExtendedType); }

// The path as a length byte and its bytes, padded with a zero to an even size.
std::string path_field(const std::string& encoded) {
    std::string field(1, static_cast<char>(encoded.size() > 255 ? 255 : encoded.size()));
    field += encoded.substr(0, 255);
    if (field.size() % 2 != 0) field.push_back('\0');
    return field;
}

}  // namespace

void rec_free_transform() { record_token(nullptr, kTokenFreeTransform, 0); }
void rec_commit_transform() { record_token(nullptr, kTokenCommitTransform, 0); }

void put_set_transform(session_channel* channel, const ref_trans* t, short retain_mask, short interpolation) {
    put_header(channel, kTokenSetTransform, 4 + 48);
    put_short(channel, retain_mask);
    put_short(channel, interpolation);
    put_values(channel, t, false);
}

void rec_set_transform(const ref_trans* t, bool retain_mask, short interpolation) {
    ref_trans recorded = *t;
    recorded.source_x = recorded.source_y = 0;
    put_set_transform(nullptr, &recorded, retain_mask ? 1 : 0, interpolation);
}

void put_set_duplicate_transform(session_channel* channel, const double offsets[2], const int32_t scales[2],
                                 double slant, double angle) {
    put_header(channel, kTokenSetDuplicateTransform, 4 * kExtendedBytes + 8);
    put_double(channel, offsets[0]);
    put_double(channel, offsets[1]);
    put(channel, &scales[0], 4, kTokenLong);
    put(channel, &scales[1], 4, kTokenLong);
    put_double(channel, slant);
    put_double(channel, angle);
}

void rec_set_duplicate_transform(double h_offset, double v_offset, int32_t h_scale, int32_t v_scale, double slant,
                                 double angle) {
    const double offsets[2] = {h_offset, v_offset};
    const int32_t scales[2] = {h_scale, v_scale};
    put_set_duplicate_transform(nullptr, offsets, scales, slant, angle);
}

void put_place(session_channel* channel, const std::string& encoded, const ref_trans* t, short retain_mask,
               short pyramid) {
    const std::string field = path_field(encoded);
    put_header(channel, kTokenPlace, static_cast<int32_t>(4 + 48 + field.size()));
    put_short(channel, retain_mask);
    put_short(channel, pyramid);
    put_values(channel, t, false);
    put(channel, field.data(), static_cast<short>(field.size()), kTokenRaw);
}

void rec_place(const std::string& encoded, const ref_trans* t, bool retain_mask) {
    put_place(nullptr, encoded, t, retain_mask ? 1 : 0, 0);
}
