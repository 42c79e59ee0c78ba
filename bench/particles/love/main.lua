-- The particle bench's scene in LÖVE: one ParticleSystem of N long-lived particles of the same
-- 64 x 64 disk image, a fountain with spread, gravity, spin, three colours and additive
-- blending, updated and drawn every frame into a 960 x 640 canvas, one pixel read back so the
-- frame counts only once the GPU has drawn it, then the canvas shown. Prints one line per
-- count: "love <N> <frames per second>".
local width, height = 960, 640

function love.run()
    local args = love.arg.parseGameArguments(arg)
    local imagePath = args[1]
    local counts = {}
    for n in string.gmatch(args[2] or "10000,100000", "%d+") do counts[#counts + 1] = tonumber(n) end
    local seconds = tonumber(args[3] or "1")

    local file = assert(io.open(imagePath, "rb"))
    local bytes = file:read("*a")
    file:close()
    local image = love.graphics.newImage(love.image.newImageData(love.filesystem.newFileData(bytes, "disk.png")))
    image:setFilter("nearest", "nearest")
    local canvas = love.graphics.newCanvas(width, height)
    love.math.setRandomSeed(2101988)

    for _, count in ipairs(counts) do
        local ps = love.graphics.newParticleSystem(image, count)
        ps:setParticleLifetime(1000000, 1000000)
        ps:setEmissionRate(0)
        ps:setSpeed(0.5 * 60, 3 * 60)
        ps:setSpread(2 * math.pi)
        ps:setLinearAcceleration(0, 0.01 * 3600, 0, 0.01 * 3600)
        ps:setSizes(0.1, 0.3)
        ps:setSizeVariation(1)
        ps:setSpin(0, 2 * math.pi)
        ps:setColors(1, 1, 1, 1, 1, 1, 0, 0.6, 1, 0, 0, 0)
        ps:setPosition(480, 320)
        ps:emit(count)
        local function frame()
            love.event.pump()
            ps:update(1 / 60)
            love.graphics.setCanvas(canvas)
            love.graphics.clear(0.125, 0.1875, 0.25, 1)
            love.graphics.setBlendMode("add")
            love.graphics.draw(ps)
            love.graphics.setBlendMode("alpha")
            love.graphics.setCanvas()
            canvas:newImageData(1, 1, 0, 0, 1, 1):release()
            love.graphics.draw(canvas)
            love.graphics.present()
        end
        for _ = 1, 5 do frame() end
        local frames, start = 0, love.timer.getTime()
        repeat
            frame()
            frames = frames + 1
        until love.timer.getTime() - start >= seconds and frames >= 3
        io.write(string.format("love %d %.3f\n", count, frames / (love.timer.getTime() - start)))
        io.flush()
        ps:release()
    end
    return function() return 0 end
end
