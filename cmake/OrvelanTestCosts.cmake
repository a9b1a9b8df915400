# The order a fresh build runs its tests in. ctest starts the test with the highest COST first
# until it has timings of its own (Testing/Temporary/CTestCostData.txt), so a long test started
# last cannot stretch the run. Figures are seconds, roughly, of the sanitized build on two cores;
# tests not listed count 0. Window tests run one at a time behind the X server lock, so orv_test
# ranks every one of them ahead of the rest: that chain then runs beside everything else
# instead of ending last.
set(ORV_TEST_COSTS
  save_crash_consistency_test=80
  port_orvelan_window_test=100
  gfx_services_gpu_test=60
  port_game_walk_test=90
  gx_frame_test=35
  gfx_pixel_vulkan_test=30
  port_orvelan_smoke_test=30
  dvd_disc_read_test=40
  discimage_formats_test=35
  port_windows_test=30
  discimage_malformed_test=30
  gx_shader_pipeline_test=20
  gfxemu_image_test=20
  rmlui_pipeline_gpu_test=20
  rmlui_render_pixels_test=15
  rmlui_theme_wipe_window_test=15
  gfx_present_window_test=10
  gx_shader_stage_pixel_test=15
  rmlui_ui_window_test=15
  qut_overlay_image_test=15
  texture_pack_scene_test=10
  gx_death_test=15
  engine_frame_image_test=15
  arena_test=12
  port_ui_test=12
  port_prelaunch_test=12
  console_core_window_test=10
  port_windows_window_test=10
  framework_ui_test=10)
# The window tests' lead over every other test.
set(ORV_WINDOW_TEST_COST_LEAD 1000)
