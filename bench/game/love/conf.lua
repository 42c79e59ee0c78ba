function love.conf(t)
    t.identity = nil
    t.console = false
    t.window.title = "first frame"
    t.window.width = 960
    t.window.height = 640
    t.window.vsync = 0
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.video = false
end
