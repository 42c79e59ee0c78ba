-- The batcher bench's scene in LÖVE: N quads of a 4 x 4 or 32 x 32 image from one 256 x 256
-- texture page, drawn every frame into a 960 x 640 canvas, one pixel read back so the frame is
-- counted only once the GPU has drawn it, then the canvas shown. Prints one line per case:
-- "love <size> <N> <frames per second>".
local width, height, page = 960, 640, 256

local function parseList(text)
    local list = {}
    for n in string.gmatch(text, "%d+") do list[#list + 1] = tonumber(n) end
    return list
end

function love.run()
    local args = love.arg.parseGameArguments(arg)
    local sizes = parseList(args[1] or "4,32")
    local counts = parseList(args[2] or "1000,10000,50000,100000")
    local seconds = tonumber(args[3] or "1")

    local data = love.image.newImageData(page, page)
    data:mapPixel(function(x, y)
        return x / 255, y / 255, (bit.bxor(x, y) % 256) / 255, 1
    end)
    local image = love.graphics.newImage(data)
    image:setFilter("nearest", "nearest")
    local canvas = love.graphics.newCanvas(width, height)
    love.graphics.setBlendMode("alpha")
    love.math.setRandomSeed(2101988)

    for _, size in ipairs(sizes) do
        for _, count in ipairs(counts) do
            local xs, ys, quads = {}, {}, {}
            local cells = page / size
            for i = 1, count do
                xs[i] = love.math.random(0, width - size - 1)
                ys[i] = love.math.random(0, height - size - 1)
                quads[i] = love.graphics.newQuad(love.math.random(0, cells - 1) * size,
                    love.math.random(0, cells - 1) * size, size, size, page, page)
            end
            local function frame()
                love.event.pump()
                love.graphics.setCanvas(canvas)
                love.graphics.clear(0.125, 0.1875, 0.25, 1)
                for i = 1, count do
                    love.graphics.draw(image, quads[i], xs[i], ys[i])
                end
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
            local fps = frames / (love.timer.getTime() - start)
            io.write(string.format("love %d %d %.3f\n", size, count, fps))
            io.flush()
        end
    end
    return function() return 0 end
end
