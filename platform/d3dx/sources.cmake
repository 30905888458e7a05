# D3DX: math, buffers, .x files and meshes, texture files, error names. (The effect
# framework lists its own sources in d3dx/effect/sources.cmake.)
set(d3dx_dir ${CMAKE_CURRENT_LIST_DIR})
target_sources(platform PRIVATE
  ${d3dx_dir}/math.cpp
  ${d3dx_dir}/math_geometry.cpp
  ${d3dx_dir}/math_transform.cpp
  ${d3dx_dir}/matrix_stack.cpp
  ${d3dx_dir}/buffer.cpp
  ${d3dx_dir}/file_io.cpp
  ${d3dx_dir}/error_names.cpp
  ${d3dx_dir}/mesh/fvf.cpp
  ${d3dx_dir}/mesh/vertex_layout.cpp
  ${d3dx_dir}/mesh/mesh.cpp
  ${d3dx_dir}/mesh/topology.cpp
  ${d3dx_dir}/mesh/normals_bounds.cpp
  ${d3dx_dir}/mesh/shapes.cpp
  ${d3dx_dir}/xfile/lexer.cpp
  ${d3dx_dir}/xfile/decompress.cpp
  ${d3dx_dir}/xfile/parser.cpp
  ${d3dx_dir}/xfile/model.cpp
  ${d3dx_dir}/xfile/load_mesh.cpp
  ${d3dx_dir}/texture/image.cpp
  ${d3dx_dir}/texture/png_decode.cpp
  ${d3dx_dir}/texture/jpeg_decode.cpp
  ${d3dx_dir}/texture/dxt.cpp
  ${d3dx_dir}/texture/dds.cpp
  ${d3dx_dir}/texture/texture_file.cpp
  ${d3dx_dir}/texture/cube_texture_file.cpp
  ${d3dx_dir}/texture/volume_texture_file.cpp
  ${d3dx_dir}/texture/texture_resource.cpp
  ${d3dx_dir}/wide_files.cpp
  ${d3dx_dir}/texture/surface_save.cpp
  ${d3dx_dir}/texture/surface_access.cpp
  ${d3dx_dir}/texture/surface_load.cpp
  ${d3dx_dir}/texture/texture_filter.cpp
  ${d3dx_dir}/texture/texture_requirements.cpp)
target_sources(platform PRIVATE
  ${d3dx_dir}/overlay/overlay_state.cpp
  ${d3dx_dir}/overlay/sprite.cpp
  ${d3dx_dir}/overlay/text_layout.cpp
  ${d3dx_dir}/overlay/font.cpp
  ${d3dx_dir}/overlay/line.cpp)
target_sources(platform PRIVATE
  ${d3dx_dir}/shader/shader_source.cpp
  ${d3dx_dir}/shader/constant_table.cpp
  ${d3dx_dir}/shader/compile_shader.cpp
  ${d3dx_dir}/shader/assemble_shader.cpp)
