# The fixture games are written by the asset-file writer.
target_link_libraries(bench_step PRIVATE assetfile)
