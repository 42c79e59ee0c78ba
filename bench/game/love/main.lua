-- The start-up bench's minimal scene in LÖVE: one rectangle drawn and presented, then the line
-- "presented" the moment the frame is shown, and the process ends.
function love.run()
    return function()
        love.event.pump()
        love.graphics.clear(0.2, 0.2, 0.2, 1)
        love.graphics.rectangle("fill", 100, 100, 200, 100)
        love.graphics.present()
        io.write("presented\n")
        io.flush()
        return 0
    end
end
