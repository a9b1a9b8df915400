# The order a fresh build runs its tests in. ctest starts the test with the highest COST first
# until it has timings of its own (Testing/Temporary/CTestCostData.txt), so a long test started
# last cannot stretch the run. Figures are seconds, roughly, of the sanitized build on two cores;
# tests not listed count 0. Window tests run one at a time behind the X server lock, so orv_test
# ranks every one of them ahead of the rest: that chain then runs beside everything else
# instead of ending last.
set(ORV_TEST_COSTS
  save_crash_consistency_test=40
  port_orvelan_window_test=210
  port_game_picture_test=270
  gfx_services_gpu_test=35
  port_game_walk_test=70
  dvd_disc_read_test=25
  port_orvelan_smoke_test=20
  port_windows_test=20
  discimage_malformed_test=20
  gx_frame_test=18
  gfx_pixel_vulkan_test=15
  discimage_formats_test=15
  rmlui_pipeline_gpu_test=15
  gfxemu_image_test=13
  rmlui_theme_wipe_window_test=12
  rmlui_render_pixels_test=10
  gx_shader_stage_pixel_test=10
  rmlui_ui_window_test=10
  qut_overlay_image_test=10
  gx_death_test=10
  engine_frame_image_test=10
  gx_shader_pipeline_test=8
  arena_test=8
  port_ui_test=8
  port_prelaunch_test=8
  console_core_window_test=8
  port_windows_window_test=8
  framework_ui_test=7
  gfx_present_window_test=6
  texture_pack_scene_test=6)
# The window tests' lead over every other test.
set(ORV_WINDOW_TEST_COST_LEAD 1000)
