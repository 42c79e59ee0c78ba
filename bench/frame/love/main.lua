-- The frame bench's scene in LÖVE: N copies of one 16 x 16 image, each moved by its own speed
-- every frame and wrapped at the room's right edge. The runner draws its 960 x 640 room into a
-- screen texture of the same size and copies that 1:1 to the 960 x 640 back buffer; so does this
-- side, with a 960 x 640 canvas drawn 1:1 to the window, so both fill the same pixels. One pixel is
-- read back so the frame is counted only once the GPU has drawn it (as the runner's scene does),
-- then the canvas is shown. Prints one line per count: "love <N> <frames per second>".
local width, height, size = 960, 640, 16

local function parseList(text)
    local list = {}
    for n in string.gmatch(text, "%d+") do list[#list + 1] = tonumber(n) end
    return list
end

function love.run()
    local args = love.arg.parseGameArguments(arg)
    local counts = parseList(args[1] or "1000,10000,50000")
    local seconds = tonumber(args[2] or "2")

    local data = love.image.newImageData(size, size)
    data:mapPixel(function(x, y)
        return x / size, y / size, 0.5, 1
    end)
    local image = love.graphics.newImage(data)
    image:setFilter("nearest", "nearest")
    local canvas = love.graphics.newCanvas(width, height)
    canvas:setFilter("nearest", "nearest")

    for _, count in ipairs(counts) do
        local xs, ys, speeds = {}, {}, {}
        for i = 1, count do
            -- The same places and speeds as the runner's instances (ids from 100001).
            xs[i] = ((i - 1) * 37) % width
            ys[i] = ((i - 1) * 53) % height
            speeds[i] = 1 + ((100000 + i) % 3)
        end
        local function frame()
            love.event.pump()
            for i = 1, count do
                local x = xs[i] + speeds[i]
                if x >= width then x = x - width end
                xs[i] = x
            end
            love.graphics.setCanvas(canvas)
            love.graphics.clear(0.75, 0.75, 0.75, 1)
            for i = 1, count do
                love.graphics.draw(image, xs[i], ys[i])
            end
            love.graphics.setCanvas()
            canvas:newImageData(1, 1, 0, 0, 1, 1):release()
            love.graphics.draw(canvas, 0, 0)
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
    end
    return function() return 0 end
end
