#pragma once
#include <cstdint>

struct BrushDefinition;
struct session_channel;

// The differences between two brush records as brush parameter changes, in the fixed order
// scripts expect: encode_modified_fields records, for every field of the
// tables below that differs, the token its control would record, so a played script rebuilds
// the same brush. The tables are expanded in that order around three steps of their own: the
// radius and smallest-size pair first, the dab build after the dab-shaping fields, and the
// method (a plug-in method by its brush's name) after the first group of others.
//
// X(parameter, how, field, extra): how the value is recorded:
//   Fixed       the float in 16.16 (x * 65536.0 + 0.5 in double, truncated toward zero)
//   Value       the field as a 16-bit value
//   ShortFixed  the 16-bit field times 65536
//   Bool        1 when the byte is not zero, else 0
//   Bit         the bit `extra` of the flag field, 0 or 1
//   Animator    the code; the other record's code counts as 1 ("None") outside 1..extra
// Dab-shaping fields: any of them recorded asks for a dab build.
#define BRUSH_MODIFIED_SHAPE_FIELDS(X) \
  X(28, Fixed, base_angle, 0)     \
  X(31, Fixed, thinness, 0)       \
  X(32, Value, profile, 0)        \
  X(178, Value, oil_profile, 0)   \
  X(29, Fixed, delta_angle, 0)    \
  X(30, Fixed, min_angle, 0)      \
  X(60, Fixed, rand_rad, 0)       \
  X(59, Fixed, factor, 0)         \
  X(61, Fixed, speckle_scale, 0)  \
  X(62, Fixed, scale_size, 0)
// Fields recorded between the build and the method.
#define BRUSH_MODIFIED_EARLY_FIELDS(X) \
  X(95, Fixed, spread, 0)           \
  X(97, Fixed, flow, 0)             \
  X(98, Fixed, min_flow, 0)         \
  X(99, Fixed, mouse_pressure, 0)   \
  X(100, Fixed, mouse_tilt, 0)      \
  X(101, Fixed, mouse_bearing, 0)   \
  X(206, Fixed, mouse_rotation, 0)  \
  X(102, Fixed, mouse_wheel, 0)     \
  X(103, Fixed, feature_size, 0)    \
  X(104, Fixed, damping, 0)
// Fields recorded after the method.
#define BRUSH_MODIFIED_LATE_FIELDS(X) \
  X(58, Value, stroke_type, 0)                        \
  X(57, Value, dab_type, 0)                           \
  X(107, Value, brush_source, 0)                      \
  X(108, Value, color_variability_type, 0)            \
  X(78, Value, clone_type, 0)                         \
  X(79, Bit, clone_flags, 1u << 0)                    \
  X(80, Bit, clone_flags, 1u << 1)                    \
  X(81, Bit, clone_flags, 1u << 2)                    \
  X(46, Bit, behavior_flags, 1u << 4)                 \
  X(45, Bit, behavior_flags, 1u << 2)                 \
  X(39, Bit, behavior_flags, 1u << 5)                 \
  X(1, Fixed, grain, 0)                               \
  X(9, Fixed, advance, 0)                             \
  X(10, Fixed, min_advance, 0)                        \
  X(109, Value, continuous_time_deposition, 0)        \
  X(8, Fixed, jitter, 0)                              \
  X(35, Fixed, h_jitter, 0)                           \
  X(36, Fixed, s_jitter, 0)                           \
  X(34, Fixed, v_jitter, 0)                           \
  X(18, Value, clone_sample, 0)                       \
  X(11, ShortFixed, njitter, 0)                       \
  X(12, Fixed, resat, 0)                              \
  X(13, Fixed, bleed, 0)                              \
  X(44, Fixed, resat_taper_dist, 0)                   \
  X(166, Bit, behavior_flags, 1u << 21)               \
  X(84, Bit, behavior_flags, 1u << 6)                 \
  X(2, Fixed, opacity, 0)                             \
  X(38, Value, pressure_radius, 0)                    \
  X(16, Fixed, wet_fringe, 0)                         \
  X(41, Fixed, contact_angle, 0)                      \
  X(42, Fixed, bristle_scale, 0)                      \
  X(43, Fixed, turn, 0)                               \
  X(49, ShortFixed, post_diffuse, 0)                  \
  X(152, Fixed, direction_angle, 0)                   \
  X(153, Fixed, direction_bleed, 0)                   \
  X(154, Fixed, direction_color, 0)                   \
  X(155, Fixed, direction_depth, 0)                   \
  X(156, Fixed, direction_feature, 0)                 \
  X(157, Fixed, direction_flow, 0)                    \
  X(158, Fixed, direction_grain, 0)                   \
  X(159, Fixed, direction_jitter, 0)                  \
  X(160, Fixed, direction_opacity, 0)                 \
  X(161, Fixed, direction_rank, 0)                    \
  X(162, Fixed, direction_resaturation, 0)            \
  X(163, Fixed, direction_size, 0)                    \
  X(164, Fixed, direction_volume, 0)                  \
  X(113, Fixed, smoothing, 0)                         \
  X(112, Fixed, depth, 0)                             \
  X(123, Fixed, plow, 0)                              \
  X(111, ShortFixed, ncubicintermediates, 0)          \
  X(120, Value, z_drawing_type, 0)                    \
  X(119, Value, z_drawing_mask, 0)                    \
  X(142, Fixed, wetness, 0)                           \
  X(143, Fixed, pickup, 0)                            \
  X(144, Fixed, dry_rate, 0)                          \
  X(145, Fixed, evaporation_threshold, 0)             \
  X(146, Fixed, diffusion_amount, 0)                  \
  X(147, Fixed, capillary_factor, 0)                  \
  X(148, Fixed, grain_soak_in, 0)                     \
  X(149, Fixed, diffuse_direction_amount, 0)          \
  X(150, Value, diffuse_accurate, 0)                  \
  X(167, Value, delayed_diffuse, 0)                   \
  X(175, Fixed, boost, 0)                             \
  X(168, Fixed, oil_load, 0)                          \
  X(169, Fixed, oil_viscosity, 0)                     \
  X(170, Fixed, oil_blend, 0)                         \
  X(171, Fixed, oil_bristling, 0)                     \
  X(172, Fixed, oil_clumpiness, 0)                    \
  X(173, Fixed, oil_trailoff, 0)                      \
  X(174, Fixed, oil_wetness, 0)                       \
  X(177, Bool, oil_dirty_mode, 0)                     \
  X(176, Bool, oil_subtractive, 0)                    \
  X(19, Value, radius_animator, 0)                    \
  X(85, Bit, behavior_flags, 1u << 3)                 \
  X(20, Value, jitter_animator, 0)                    \
  X(86, Bit, behavior_flags, 1u << 7)                 \
  X(14, ShortFixed, clone_jitter_amount, 0)           \
  X(15, ShortFixed, clone_jitter_time_threshold, 0)   \
  X(21, Value, grain_animator, 0)                     \
  X(88, Bit, behavior_flags, 1u << 9)                 \
  X(23, Animator, graduation_animator, 10)            \
  X(89, Bit, behavior_flags, 1u << 10)                \
  X(22, Value, opacity_animator, 0)                   \
  X(87, Bit, behavior_flags, 1u << 8)                 \
  X(24, Animator, angle_animator, 10)                 \
  X(90, Bit, behavior_flags, 1u << 11)                \
  X(47, Animator, resat_animator, 10)                 \
  X(91, Bit, behavior_flags, 1u << 12)                \
  X(48, Animator, bleed_animator, 10)                 \
  X(92, Bit, behavior_flags, 1u << 13)                \
  X(82, Animator, feature_size_animator, 10)          \
  X(93, Bit, behavior_flags, 1u << 14)                \
  X(83, Animator, flow_animator, 10)                  \
  X(94, Bit, behavior_flags, 1u << 15)                \
  X(114, Animator, depth_animator, 10)                \
  X(115, Bit, behavior_flags, 1u << 16)               \
  X(218, Fixed, radius_jitter, 0)                     \
  X(219, Fixed, angle_jitter, 0)                      \
  X(220, Fixed, feature_size_jitter, 0)               \
  X(221, Fixed, flow_jitter, 0)                       \
  X(222, Fixed, opacity_jitter, 0)                    \
  X(223, Fixed, grain_jitter, 0)                      \
  X(224, Fixed, graduation_jitter, 0)                 \
  X(225, Fixed, depth_jitter, 0)                      \
  X(226, Fixed, radius_jitter_scale, 0)               \
  X(227, Fixed, angle_jitter_scale, 0)                \
  X(228, Fixed, feature_size_jitter_scale, 0)         \
  X(229, Fixed, flow_jitter_scale, 0)                 \
  X(230, Fixed, opacity_jitter_scale, 0)              \
  X(231, Fixed, grain_jitter_scale, 0)                \
  X(232, Fixed, graduation_jitter_scale, 0)           \
  X(233, Fixed, depth_jitter_scale, 0)                \
  X(234, Fixed, color_variability_jitter_scale, 0)    \
  X(235, Fixed, min_feature_size_fraction, 0)         \
  X(236, Fixed, min_opacity_fraction, 0)              \
  X(237, Fixed, min_grain_fraction, 0)                \
  X(238, Fixed, min_bleed_fraction, 0)                \
  X(239, Fixed, min_resat_fraction, 0)                \
  X(240, Fixed, min_depth_fraction, 0)                \
  X(52, Animator, rank1_animator, 11)                 \
  X(116, Bit, behavior_flags, 1u << 17)               \
  X(53, Animator, rank2_animator, 11)                 \
  X(117, Bit, behavior_flags, 1u << 18)               \
  X(54, Animator, rank3_animator, 11)                 \
  X(118, Bit, behavior_flags, 1u << 19)               \
  X(179, Bit, behavior_flags, 1u << 22)               \
  X(180, Fixed, dm_fanness, 0)                        \
  X(181, Fixed, dm_roundness, 0)                      \
  X(182, Fixed, dm_profile, 0)                        \
  X(183, Fixed, dm_length, 0)                         \
  X(184, Fixed, dm_rigidity, 0)                       \
  X(185, Fixed, dm_friction, 0)                       \
  X(186, Fixed, dm_height_min, 0)                     \
  X(207, Bool, use_stroke_attributes, 0)              \
  X(208, Value, merge_mode, 0)                        \
  X(209, Fixed, stroke_opacity, 0)                    \
  X(210, Fixed, dab_opacity, 0)                       \
  X(211, Fixed, hardness, 0)                          \
  X(194, Fixed, lbm_wetness, 0)                       \
  X(195, Fixed, paper_roughness, 0)                   \
  X(196, Fixed, paper_permeability, 0)                \
  X(197, Fixed, evaporation, 0)                       \
  X(198, Fixed, paper_absorption, 0)                  \
  X(199, Fixed, viscosity, 0)                         \
  X(200, Fixed, granulation, 0)                       \
  X(201, Fixed, fixture_rate, 0)                      \
  X(202, Fixed, pigment_weight, 0)                    \
  X(203, Fixed, pickup_rate, 0)                       \
  X(204, Fixed, concentration, 0)                     \
  X(205, Fixed, blend_rate, 0)                        \
  X(212, Bool, use_flowmap_as_source, 0)              \
  X(241, Bool, particle_use_glow, 0)                  \
  X(242, Bool, particle_flow_randomize_chaos, 0)      \
  X(243, Fixed, particle_count, 0)                    \
  X(244, Fixed, particle_weight, 0)                   \
  X(245, Fixed, particle_weight_jitter, 0)            \
  X(246, Fixed, particle_damping, 0)                  \
  X(247, Fixed, particle_damping_jitter, 0)           \
  X(248, Fixed, particle_global_noise, 0)             \
  X(249, Fixed, particle_local_noise, 0)              \
  X(250, Fixed, particle_global_noise_scale, 0)       \
  X(251, Fixed, particle_local_noise_scale, 0)        \
  X(252, Fixed, particle_wind_strength, 0)            \
  X(253, Fixed, particle_wind_direction, 0)           \
  X(254, Fixed, particle_flowmap, 0)                  \
  X(255, Fixed, particle_orbit_velocity, 0)           \
  X(256, Fixed, particle_orbit_acceleration, 0)       \
  X(257, Fixed, particle_orbit_gravity, 0)            \
  X(258, Fixed, particle_emission_jitter, 0)          \
  X(259, Fixed, particle_emission_lum_sketch, 0)      \
  X(260, Fixed, particle_emission_grad_sketch, 0)     \
  X(261, Fixed, particle_spring_stiffness, 0)         \
  X(262, Fixed, particle_spring_stiffness_jitter, 0)  \
  X(263, Fixed, particle_spring_length_jitter, 0)     \
  X(264, Fixed, particle_spring_min_length, 0)        \
  X(265, Fixed, particle_spring_path_opacity, 0)      \
  X(266, Fixed, particle_spring_link_opacity, 0)      \
  X(267, Value, particle_spring_geometry, 0)

#define BRUSH_MODIFIED_FIELDS(X) \
  BRUSH_MODIFIED_SHAPE_FIELDS(X) BRUSH_MODIFIED_EARLY_FIELDS(X) BRUSH_MODIFIED_LATE_FIELDS(X)

inline constexpr short kModifiedRadiusParameter = 105;
inline constexpr short kModifiedMinRadiusFractionParameter = 106;
inline constexpr short kModifiedBuildParameter = 33;
inline constexpr short kModifiedMethodParameter = 3;
inline constexpr short kPluginMethodToken = 287;
inline constexpr int16_t kFirstPluginMethod = 100;

// Records every field in which `self` differs from `other` as the parameter change its control
// records, with the value of `self`, into `channel` or, when it is null, into every recording
// session. Changes neither record.
void encode_modified_fields(const BrushDefinition& self, const BrushDefinition& other, session_channel* channel);
