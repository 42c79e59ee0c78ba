// The "Graphic.." group: each family registers its own runs; this fixes their order.
#include "Files/Graphics/Graphics_Registrar.h"

#include "Files/Background/Background_Main.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_WindowBuiltins.h"
#include "Files/Sprite/Sprite_Builtins.h"

void Graphic_RegisterBuiltins() {
    Display_RegisterBuiltins();    // display_get_width .. display_mouse_set
    DrawEvent_RegisterBuiltins();  // draw_enable_drawevent
    Window_RegisterBuiltins();     // window_set_visible .. draw_getpixel_ext
    Primitive_RegisterBuiltins();  // draw_set_color .. draw_vertex_texture_color
    Texture_RegisterBuiltins();    // sprite_get_uvs .. texture_set_priority
    Text_RegisterBuiltins();       // draw_set_font .. draw_text_ext_transformed_colour
    SpriteDraw_RegisterBuiltins(); // draw_self .. draw_sprite_tiled_ext
    Background_RegisterBuiltins(); // draw_background .. draw_background_tiled_ext
    CornerId_RegisterBuiltins();   // shader_enable_corner_id
    Tile_RegisterBuiltins();       // tile_get_x .. tile_layer_depth
    Surface_RegisterBuiltins();    // surface_create .. surface_copy_part
}
